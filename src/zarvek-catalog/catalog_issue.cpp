// Display and debug texts of catalog issues and errors.
#include "zarvek-catalog/catalog_issue.hpp"

#include <fmt/format.h>

#include <set>
#include <string_view>

#include "platform/debug_text.hpp"
#include "platform/reader/messages.hpp"
#include "platform/text/lines.hpp"

namespace zarvek_catalog {

// Builds the display and debug texts of issues and errors, and rewrites the issues of linked files
// so that they no longer carry the reader's message. An error's text is made from the lines of its
// issues. Just the path is passed through `one_line` here; the message goes in as it is, so code
// that creates an issue has to keep it to one line.
std::string CatalogIssue::display() const { return fmt::format("{}: {}", platform::reader::one_line(path), message); }

std::string CatalogIssue::debug() const {
  return platform::debug_record("CatalogIssue",
                                {{"path", platform::debug_text(path)}, {"message", platform::debug_text(message)}});
}

std::vector<CatalogIssue> placed_in_linked_files(std::vector<CatalogIssue> issues, std::span<const CatalogFile> files) {
  std::set<std::string_view> linked;
  for (const CatalogFile& file : files) {
    if (file.linked) linked.insert(file.path);
  }
  if (linked.empty()) return issues;
  std::vector<CatalogIssue> placed;
  // Owns its strings, since the path of an issue is moved away below and a view could be left
  // pointing at a moved-from string.
  std::set<std::string> told;
  for (auto& issue : issues) {
    if (!linked.contains(issue.path)) {
      placed.push_back(std::move(issue));
    } else if (told.insert(issue.path).second) {
      // Later issues of the same linked file are dropped: with `a` linked, issues on a, b, a
      // become a, b.
      placed.push_back(CatalogIssue{std::move(issue.path),
                                    platform::reader::linked_file_problem(issue.position, "catalog file"),
                                    issue.position});
    }
  }
  return placed;
}

std::vector<std::string> CatalogError::display_lines() const {
  std::vector<std::string> lines;
  lines.reserve(issues.size());
  for (const CatalogIssue& issue : issues) lines.push_back(issue.display());
  return lines;
}

std::string CatalogError::display() const { return platform::joined_lines(display_lines()); }

std::string CatalogError::debug() const {
  return platform::debug_record(
      "CatalogError", {{"issues", platform::debug_list(issues, [](const CatalogIssue& i) { return i.debug(); })}});
}

}  // namespace zarvek_catalog

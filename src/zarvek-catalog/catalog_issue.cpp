// Display and debug texts of catalog issues and errors.
#include "zarvek-catalog/catalog_issue.hpp"

#include <fmt/format.h>

#include "platform/debug_text.hpp"
#include "platform/reader/messages.hpp"

namespace zarvek_catalog {

std::string CatalogIssue::display() const { return fmt::format("{}: {}", platform::reader::one_line(path), message); }

std::string CatalogIssue::debug() const {
  return platform::debug_record("CatalogIssue",
                                {{"path", platform::debug_text(path)}, {"message", platform::debug_text(message)}});
}

std::string CatalogError::display() const {
  std::string out;
  for (std::size_t i = 0; i < issues.size(); ++i) {
    if (i > 0) out += '\n';
    out += issues[i].display();
  }
  return out;
}

std::string CatalogError::debug() const {
  return platform::debug_record(
      "CatalogError", {{"issues", platform::debug_list(issues, [](const CatalogIssue& i) { return i.debug(); })}});
}

}  // namespace zarvek_catalog

// Pairing implementations with the files of their rule folder.
#include "zarvek-catalog/rule_folder_files.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/reader/messages.hpp"
#include "platform/text/utf8.hpp"
#include "platform/toml/parse.hpp"

namespace zarvek_catalog {

namespace {

using platform::reader::one_line;

// Compares the whole path, so callers join folder and file name with "/" before asking. The first
// match in input order wins; null means that no file has this path.
const CatalogFile* find_file(const FolderFiles& files, std::string_view path) {
  for (const CatalogFile* file : files) {
    if (file->path == path) return file;
  }
  return nullptr;
}

std::string missing_file(std::string_view name, std::string_view rule_id) {
  return fmt::format("`{}` is named by an implementation of `{}` and is missing", one_line(name), one_line(rule_id));
}

// The ids a rule document declares, in order.
std::vector<std::string> declared_ids(std::string_view text) {
  std::vector<std::string> ids;
  // One reader serves the whole loop: each `yaml_rule_id` call leaves it after the line it found,
  // so the next call looks for a further id and the loop ends at the end of the text.
  TextLines lines(text);
  while (auto id = yaml_rule_id(lines)) ids.push_back(std::move(*id));
  return ids;
}

void attach_rule_documents(std::string_view folder, const FolderFiles& documents, Rule& rule,
                           std::vector<CatalogIssue>& issues) {
  std::vector<std::string> names;
  for (auto& implementation : rule.implementations) {
    if (implementation.kind != ImplementationKind::Norvel) continue;
    if (!implementation.file) {
      // With no file name there is no path to blame, so the issue points at rule.toml. No name is
      // recorded either.
      issues.push_back(
          {fmt::format("{}/rule.toml", folder), "an norvel implementation must name its YAML with `file`"});
      continue;
    }
    const std::string path = fmt::format("{}/{}", folder, *implementation.file);
    // Recorded before the document is examined, so one that declares the wrong id is not reported
    // as unnamed too.
    names.push_back(*implementation.file);
    const CatalogFile* document = find_file(documents, path);
    if (document == nullptr) {
      issues.push_back({path, missing_file(*implementation.file, rule.id)});
      continue;
    }
    const std::vector<std::string> ids = declared_ids(document->text);
    // A repeated id is refused even when both are right, since the count is checked first. The
    // join separator closes and reopens the backticks: ids a and b read as `a`, `b`.
    if (ids.empty()) {
      issues.push_back({path, fmt::format("the YAML must declare `id: {}`", one_line(rule.id))});
    } else if (ids.size() > 1 || ids.front() != rule.id) {
      issues.push_back({path, fmt::format("the YAML must declare only `id: {}`, found `{}`", one_line(rule.id),
                                          one_line(fmt::format("{}", fmt::join(ids, "`, `"))))});
    }
    // Reached after an id problem as well; only a missing document leaves the text unset here.
    implementation.file_text = document->text;
    implementation.file_linked = document->linked;
  }
  check_named_files(folder, documents, names, "file", issues);
}

// Goes by `config` alone, whatever the kind of the implementation.
void attach_fragments(std::string_view folder, const FolderFiles& fragments, Rule& rule,
                      std::vector<CatalogIssue>& issues) {
  std::vector<std::string> names;
  for (auto& implementation : rule.implementations) {
    if (!implementation.config) continue;
    const std::string path = fmt::format("{}/{}", folder, *implementation.config);
    names.push_back(*implementation.config);
    const CatalogFile* fragment = find_file(fragments, path);
    if (fragment == nullptr) {
      issues.push_back({path, missing_file(*implementation.config, rule.id)});
      continue;
    }
    // Parsed only to report a syntax error with its position; the parsed value is dropped, and the
    // text is attached even when parsing fails.
    if (const auto parsed = platform::toml::parse_toml(fragment->text); !parsed) {
      issues.push_back({path, parsed.error().message, parsed.error().position});
    }
    implementation.file_text = fragment->text;
  }
  check_named_files(folder, fragments, names, "config", issues);
}

// Keeps no list of names, so a script that no implementation names gives no issue here.
void attach_scripts(std::string_view folder, const FolderFiles& scripts, Rule& rule,
                    std::vector<CatalogIssue>& issues) {
  for (auto& implementation : rule.implementations) {
    if (implementation.kind != ImplementationKind::Extension || !implementation.file) continue;
    // a file with a path in it is refused by the rule checks
    if (implementation.file->find('/') != std::string::npos) continue;
    const std::string path = fmt::format("{}/{}", folder, *implementation.file);
    const CatalogFile* script = find_file(scripts, path);
    if (script == nullptr) {
      issues.push_back({path, missing_file(*implementation.file, rule.id)});
      continue;
    }
    implementation.file_text = script->text;
  }
}

// Removes every single and double quote from both ends.
std::string_view strip_quotes(std::string_view text) {
  // The quotes need not match or pair up: '"a' gives a, and a text of quotes alone gives an empty
  // view.
  const auto is_quote = [](char c) { return c == '\'' || c == '"'; };
  while (!text.empty() && is_quote(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_quote(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

void attach_implementation_files(std::string_view folder, const FolderFiles& documents, const FolderFiles& fragments,
                                 const FolderFiles& scripts, Rule& rule, std::vector<CatalogIssue>& issues) {
  // The three steps write the same `file_text`, so their order counts: a fragment's text replaces
  // a document's on an implementation that has both.
  attach_rule_documents(folder, documents, rule, issues);
  attach_fragments(folder, fragments, rule, issues);
  attach_scripts(folder, scripts, rule, issues);
}

void check_named_files(std::string_view folder, const FolderFiles& files, std::span<const std::string> names,
                       std::string_view key, std::vector<CatalogIssue>& issues) {
  for (const CatalogFile* file : files) {
    bool named = false;
    // Names are relative to the folder while file paths include it, hence the join. An empty
    // `names` reports each file.
    for (const auto& name : names) named = named || fmt::format("{}/{}", folder, name) == file->path;
    if (!named) issues.push_back({file->path, fmt::format("no implementation names this file with `{}`", key)});
  }
}

std::optional<std::string> yaml_rule_id(TextLines& lines) {
  while (const auto line = lines.next()) {
    // Trimming comes first, because a space before the quote would hide it: ` "no-tabs"` becomes
    // no-tabs. An indented "id:" is passed over, and a bare "id:" gives an empty string, which
    // still counts as a declaration.
    if (line->starts_with("id:")) return std::string(strip_quotes(platform::trim_white_space(line->substr(3))));
  }
  return std::nullopt;
}

}  // namespace zarvek_catalog

// The files of a rule folder besides rule.toml and README.md: each implementation is paired
// with the rule document, configuration fragment or script it names, which must be there (and
// a rule document must declare the rule's id); files that nothing names are reported.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zarvek-catalog/catalog_issue.hpp"
#include "zarvek-catalog/rule.hpp"
#include "zarvek-catalog/text_lines.hpp"

namespace zarvek_catalog {

// Files of one rule folder, in input order, as the loader classified them.
using FolderFiles = std::vector<const CatalogFile*>;

// Sets each implementation's `file_text` from the file it names, and appends the problems.
void attach_implementation_files(std::string_view folder, const FolderFiles& documents, const FolderFiles& fragments,
                                 const FolderFiles& scripts, Rule& rule, std::vector<CatalogIssue>& issues);

// One issue per file of `files` that no name of `names` names: "no implementation names this
// file with `{key}`".
void check_named_files(std::string_view folder, const FolderFiles& files, std::span<const std::string> names,
                       std::string_view key, std::vector<CatalogIssue>& issues);

// The value of the next line that begins with "id:" (in its first column), trimmed and
// stripped of quotes at both ends; none when no line is left that declares an id.
std::optional<std::string> yaml_rule_id(TextLines& lines);

}  // namespace zarvek_catalog

// The scope of a rubric rule: the fewest globs and paths that cover the files the rule applies
// to among the files of its languages, a whole folder as one glob per file extension.
#pragma once

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zarvek-catalog/rule.hpp"

namespace zarvek_authoring {

// Appends to `out` what covers the files of `keep` among the `files` below `prefix`: nothing
// when none is kept; "{prefix}**/*.{ext}" per extension (or "{prefix}**" without extensions)
// when all are; else the kept files directly in the folder, then each sub-folder in turn.
void rubric_scope_globs(std::string_view prefix, std::span<const std::string> files, const std::set<std::string>& keep,
                        std::span<const std::string_view> extensions, std::vector<std::string>& out);

// Whether a file with the language `language` (none when it has no known language) is one the
// rule may judge: every file when the rule names no language or names "*".
bool rubric_rule_covers(const zarvek_catalog::Rule& rule, std::optional<std::string_view> language);

// The scope of the rule among `files` (sorted as bytes), given the files it applies to.
std::vector<std::string> rubric_rule_scope(const zarvek_catalog::Rule& rule, std::span<const std::string> files,
                                           const std::set<std::string>& applicable);

}  // namespace zarvek_authoring

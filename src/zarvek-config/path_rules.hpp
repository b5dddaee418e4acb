// The rules of one path: which active rules apply to a root-relative path and a language,
// which of their implementations may run there, and with which severities once the overrides
// that match the path have had their say. Only reads the rule set, so any number of threads
// may ask at once; the answer refers into the rule set and must not outlive it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "zarvek-config/resolved_rules.hpp"

namespace zarvek_config {

struct PathRule {
  // The implementations that may run on the path, in the rule's order; never empty.
  std::vector<const zarvek_catalog::Implementation*> implementations;
  const zarvek_catalog::Rule* rule = nullptr;
  const RuleOptions* options = nullptr;
  zarvek_catalog::DefaultSeverity severity = zarvek_catalog::DefaultSeverity::Error;
  std::optional<zarvek_catalog::DefaultSeverity> configured_severity;
  std::size_t entry = 0;  // the position of the rule's entry in the rule set
};

// The rules that apply to the path, in entry order: the active ones whose `files` select the
// path (or a folder above it), whose ignore globs do not, and that have an implementation
// allowed here (not a preview unless previews run; for every language, or for `language`);
// then each override whose `files` match removes what its `ignore` covers and sets or removes
// severities. `path` is relative to the project root, "/"-separated, without a leading "/".
std::vector<PathRule> rules_for_path(const ResolvedRules& rules, std::string_view path,
                                     std::optional<std::string_view> language);

// The step of rules_for_path before the overrides: from the entry at `position` on, the next
// entry that applies to the path, `position` left just after it; none at the end.
std::optional<PathRule> next_rule_for_path(const ResolvedRules& rules, std::size_t& position, std::string_view path,
                                           std::optional<std::string_view> language);

}  // namespace zarvek_config

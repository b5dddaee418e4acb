// Choosing the rules of one path: the entries that apply, then the overrides that match.
#include "zarvek-config/path_rules.hpp"

#include <algorithm>

namespace zarvek_config {

namespace {

using zarvek_catalog::Implementation;
using zarvek_catalog::Rule;

// A capacity hint, not a limit: it sizes both the list of implementations of one rule and the list
// of rules of one path, and either grows past 4 when needed.
constexpr std::size_t kStartingRoom = 4;

// An implementation's own status overrides the rule's, so a stable implementation of a preview
// rule passes without previews. With no language given, only implementations that list "*" pass.
bool is_allowed(const Implementation& implementation, const Rule& rule, bool preview,
                std::optional<std::string_view> language) {
  if (!preview && implementation.status.value_or(rule.status) == zarvek_catalog::Status::Preview) return false;
  return std::any_of(implementation.languages.begin(), implementation.languages.end(),
                     [&](const std::string& name) { return name == "*" || (language && name == *language); });
}

}  // namespace

std::optional<PathRule> next_rule_for_path(const ResolvedRules& rules, std::size_t& position, std::string_view path,
                                           std::optional<std::string_view> language) {
  while (position < rules.entries.size()) {
    // The position moves on before any test, so a skipped entry is not looked at twice and the
    // caller can resume right after a returned one.
    const std::size_t index = position++;
    const RuleEntry& entry = rules.entries[index];
    if (!entry.active) continue;
    const auto& implementations = entry.rule.implementations;
    // the cheap tests first: most entries that fail, fail here
    const auto first_allowed = std::find_if(implementations.begin(), implementations.end(), [&](const auto& candidate) {
      return is_allowed(candidate, entry.rule, rules.preview, language);
    });
    if (first_allowed == implementations.end()) continue;
    // The empty check has to come first: an empty list matches nothing, so without it a rule that
    // declares no `files` would apply to no path.
    if (!entry.files.empty() && !entry.files.matches_with_parents(path)) continue;
    if (!entry.ignores.empty() && entry.ignores.matches_with_parents(path)) continue;
    PathRule rule;
    rule.implementations.reserve(kStartingRoom);
    // Starting at the first allowed implementation guarantees at least one pointer in the list;
    // the later ones still have to pass the same test.
    for (auto it = first_allowed; it != implementations.end(); ++it) {
      if (is_allowed(*it, entry.rule, rules.preview, language)) rule.implementations.push_back(&*it);
    }
    rule.rule = &entry.rule;
    rule.options = &entry.options;
    rule.severity = entry.severity;
    rule.configured_severity = entry.configured_severity;
    rule.entry = index;
    return rule;
  }
  return std::nullopt;
}

std::vector<PathRule> rules_for_path(const ResolvedRules& rules, std::string_view path,
                                     std::optional<std::string_view> language) {
  std::vector<PathRule> result;
  result.reserve(kStartingRoom);
  std::size_t position = 0;
  while (auto rule = next_rule_for_path(rules, position, path, language)) result.push_back(std::move(*rule));
  // Overrides run in configuration order, so the last matching one decides a severity. Nothing is
  // added to the result here: a rule that one override removes cannot be brought back by a later
  // one.
  for (const CompiledOverride& override_entry : rules.overrides) {
    if (result.empty()) break;
    if (override_entry.files.empty() || !override_entry.files.matches_with_parents(path)) continue;
    if (!override_entry.ignore.empty()) {
      // The flags are indexed by the position in `rules.entries`, not by the position in `result`,
      // which shifts as rules are erased.
      std::erase_if(result, [&](const PathRule& rule) { return override_entry.ignores_rule[rule.entry]; });
    }
    for (const OverrideSeverity& change : override_entry.severity) {
      const auto matches_rule = [&](const PathRule& rule) { return rule.entry == change.rule_position; };
      if (change.severity == Severity::Off) {
        std::erase_if(result, matches_rule);
        continue;
      }
      const auto found = std::find_if(result.begin(), result.end(), matches_rule);
      if (found == result.end()) continue;
      // `Off` was handled above, so a severity that can stand in for the default remains, and the
      // next line may dereference it.
      found->configured_severity = severity_in_place_of_default(change.severity);
      found->severity = *found->configured_severity;
    }
  }
  return result;
}

}  // namespace zarvek_config

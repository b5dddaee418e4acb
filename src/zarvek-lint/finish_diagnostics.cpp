// Ordering, de-duplicating and filtering the findings of a run by the rules of their paths.
#include "zarvek-lint/finish_diagnostics.hpp"

#include <algorithm>

#include "zarvek-config/path_rules.hpp"
#include "zarvek-core/paths.hpp"
#include "zarvek-core/rule_severity.hpp"

namespace zarvek_lint {

namespace {

using zarvek_core::Diagnostic;
using zarvek_core::DiagnosticSeverity;

std::optional<DiagnosticSeverity> configured_severity(const zarvek_config::PathRule& rule) {
  if (!rule.configured_severity) return std::nullopt;
  return zarvek_core::diagnostic_severity_of(*rule.configured_severity);
}

// An empty list makes `rule_applies_to_file` drop the path's findings of catalog rules, `io-error`
// excepted. That is the answer when a `languages` selection exists and the path's language is not
// in it, or the path has no known language. With no selection, a path of unknown language still
// goes through the rule lookup.
PathRuleSeverities rules_of_finding_path(const FindingFilter& filter, const std::string& path) {
  PathRuleSeverities rules;
  const std::optional<std::string_view> language = zarvek_core::language_of_path(path);
  const std::vector<std::string>& languages = filter.rules.languages;
  if (!languages.empty() &&
      (!language || std::find(languages.begin(), languages.end(), *language) == languages.end())) {
    return rules;
  }
  for (const zarvek_config::PathRule& rule :
       zarvek_config::rules_for_path(filter.rules, root_relative(filter.frame, path), language)) {
    rules.emplace_back(rule.rule->id, configured_severity(rule));
  }
  return rules;
}

}  // namespace

bool rule_applies_to_file(FindingFilter& filter, Diagnostic& finding) {
  const zarvek_config::RuleEntry* entry = zarvek_config::entry_of_rule(filter.rules, finding.rule);
  if (entry == nullptr) return true;
  const std::string& id = entry->rule.id;
  // This branch passes no language and never reaches the `languages` test in
  // `rules_of_finding_path`, so a selection of languages alone does not drop an `io-error` finding
  // here.
  if (id == "io-error") {
    // A path that could not be read has no language; the memo belongs to the other rules.
    for (const zarvek_config::PathRule& rule :
         zarvek_config::rules_for_path(filter.rules, root_relative(filter.frame, finding.path), std::nullopt)) {
      if (rule.rule->id != id) continue;
      if (const auto severity = configured_severity(rule)) finding.severity = *severity;
      return true;
    }
    return false;
  }
  // The key is the path as the finding spells it, before it is made root-relative. The memo holds
  // its own copy of the path, so it stays valid after the finding has been moved away.
  if (!filter.memo || filter.memo->first != finding.path) {
    filter.memo.emplace(finding.path, rules_of_finding_path(filter, finding.path));
  }
  const PathRuleSeverities& rules = filter.memo->second;
  const auto found = std::find_if(rules.begin(), rules.end(), [&](const auto& rule) { return rule.first == id; });
  if (found == rules.end()) return false;
  if (found->second) finding.severity = *found->second;
  return true;
}

std::vector<Diagnostic> finish_diagnostics(std::vector<Diagnostic> findings, FindingFilter filter) {
  // Sorting comes before the filter because the memo remembers one path only: with the findings of
  // two files interleaved, the rules would be worked out again at each change of path.
  zarvek_core::sort_by_path_start_and_rule(findings);
  zarvek_core::dedup_diagnostics(findings);
  std::size_t kept = 0;
  for (Diagnostic& finding : findings) {
    if (!rule_applies_to_file(filter, finding)) continue;
    // Kept findings are moved down over dropped ones. For A, B, C with B dropped, A stays in slot
    // 0, C moves into slot 1, and the resize to 2 cuts off the rest. The address test avoids
    // moving a finding onto itself, which could leave its strings with unspecified content.
    if (&findings[kept] != &finding) findings[kept] = std::move(finding);
    ++kept;
  }
  findings.resize(kept);
  return findings;
}

std::vector<Diagnostic> finish_session_findings(const LintSession& session, std::vector<Diagnostic> findings) {
  return finish_diagnostics(std::move(findings), FindingFilter{std::nullopt, *session.rules, session.frame});
}

}  // namespace zarvek_lint

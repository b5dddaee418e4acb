// Finishing findings: the last pass of every list of findings before a report, the result
// cache or the language server sees it. The list is put in its fixed order (path, start
// offset, rule id), duplicates are removed, and a finding is kept only when its rule applies
// to its file once the per-path configuration (files and ignore globs, overrides, `languages`)
// has had its say; the severity that the configuration names for the rule on that path
// replaces the one the producer gave.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zarvek-config/resolved_rules.hpp"
#include "zarvek-core/diagnostic.hpp"
#include "zarvek-lint/lint_session.hpp"
#include "zarvek-lint/path_frame.hpp"

namespace zarvek_lint {

// The rules of one path as the filter needs them: rule id and configured severity (none when
// the configuration names none).
using PathRuleSeverities = std::vector<std::pair<std::string, std::optional<zarvek_core::DiagnosticSeverity>>>;

// Borrows the rule set, which must outlive it. One filter serves one thread.
struct FindingFilter {
  // The path of the last finding tested and the rules of that path: findings come sorted by
  // path, so a file's rules are worked out once however many findings it has.
  std::optional<std::pair<std::string, PathRuleSeverities>> memo;
  const zarvek_config::ResolvedRules& rules;
  // Makes the findings' paths root-relative for the rules of a path.
  PathFrame frame;
};

// Sorted stably by (path, start, rule), duplicates removed, then only the findings for which
// `rule_applies_to_file` answers keep, in that order.
std::vector<zarvek_core::Diagnostic> finish_diagnostics(std::vector<zarvek_core::Diagnostic> findings,
                                                        FindingFilter filter);

// `finish_diagnostics` by the session's rules from its working folder: the one pass through
// which both a lint run's findings and the language server's findings of a buffer go, so that
// a file's configuration means the same in the editor as on the command line.
std::vector<zarvek_core::Diagnostic> finish_session_findings(const LintSession& session,
                                                             std::vector<zarvek_core::Diagnostic> findings);

// Whether the finding's rule applies to its path; when kept, a severity configured for the
// rule on that path is put in place. A rule that the catalog does not know is kept unchanged.
bool rule_applies_to_file(FindingFilter& filter, zarvek_core::Diagnostic& finding);

}  // namespace zarvek_lint

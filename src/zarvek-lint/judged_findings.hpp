// `lint --judged`: the findings that an outside judge wrote as SARIF, reported instead of a
// lint run. Only results of the catalog's judgment rules are kept (others are named in a
// warning); a result without a location is a finding about the change as a whole, kept only
// for an active rule; the files' suppression comments (of every kind, reports off) and then
// the per-path configuration filter the located ones. Severities always come from the
// configuration, never from the judge.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/chained_error.hpp"
#include "zarvek-config/resolved_rules.hpp"
#include "zarvek-core/diagnostic.hpp"
#include "zarvek-core/suppress/suppression_context.hpp"
#include "zarvek-lint/judged_sarif.hpp"
#include "zarvek-lint/lint_args.hpp"
#include "zarvek-lint/lint_session.hpp"
#include "zarvek-lint/path_frame.hpp"

namespace zarvek_lint {

struct JudgedFindings {
  // The findings about the change as a whole, in result order, then the located ones finished.
  std::vector<zarvek_core::Diagnostic> findings;
  // The rule ids of results left out because they name no judgment rule, once per result.
  std::vector<std::string> not_judgment_rules;
  // The paths, in byte order, that name something other than a regular file (a pipe, a
  // device): their findings are left out.
  std::vector<std::string> not_regular_files;
};

// The findings of the judge's runs. Files are read relative to the working folder, through
// the one reader of whole files; one that cannot be read as UTF-8 text keeps its findings
// without the suppression scan, one that is not a regular file loses them.
JudgedFindings judged_findings(const std::vector<judged::Run>& runs, const zarvek_config::ResolvedRules& rules,
                               const PathFrame& frame, const zarvek_core::SuppressionContext& suppressions);

// Reads the file named by `--judged`, prints a warning line for each result that names no
// judgment rule and for each path that is not a regular file, and writes the report in the chosen format. Of the
// session it reads the rule selection and the working folder's place below the root. The exit code: 0 with
// `--exit-zero`, else 1 when a finding has severity error, else 0. Fails with "cannot read
// `{}`" or "the judged findings are not SARIF" around the cause, or with a write error.
std::expected<int, platform::ChainedError> report_judged_findings(const std::filesystem::path& judged,
                                                                  const LintArgs& args, const LintSession& session);

}  // namespace zarvek_lint

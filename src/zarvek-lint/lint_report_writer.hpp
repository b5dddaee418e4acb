// The lint report writer: the finished findings and the run issues of a lint run written to
// standard output in the chosen format (text lines, one JSON document, one SARIF document, or
// GitHub workflow annotations), or, with `--statistics`, a table of counts per rule. Run
// issues travel inside every document; in the text format they go to standard error, after
// the report. The findings are written as they come: finishing them is the caller's job.
#pragma once

#include <expected>
#include <span>
#include <vector>

#include "platform/chained_error.hpp"
#include "platform/io/output_writer.hpp"
#include "zarvek-config/resolved_rules.hpp"
#include "zarvek-core/diagnostic.hpp"
#include "zarvek-core/report/lint_report.hpp"
#include "zarvek-core/run_issue.hpp"
#include "zarvek-project/value_sets.hpp"

namespace zarvek_lint {

// One descriptor per catalog rule, in catalog order, active or not: id, code, summary and the
// effective severity.
std::vector<zarvek_core::RuleDescriptor> rule_descriptors(std::span<const zarvek_config::RuleEntry> entries);

// Writes the report into `out`, everything but the text format's run issues. Fails with the
// writer's error ("cannot write to standard output"), or, before writing anything, when counts
// are asked for in the SARIF or GitHub format.
std::expected<void, platform::ChainedError> write_report_body(bool statistics, zarvek_project::OutputFormat format,
                                                              const zarvek_core::LintReport& report,
                                                              platform::OutputWriter& out);

// The whole report on the locked standard output, flushed before it returns; then, in the text
// format, each run issue as "zarvek: {}" on standard error. After a write error nothing more is
// written and the error is returned.
std::expected<void, platform::ChainedError> write_lint_report(bool statistics, zarvek_project::OutputFormat format,
                                                              std::span<const zarvek_config::RuleEntry> entries,
                                                              std::span<const zarvek_core::Diagnostic> findings,
                                                              std::span<const zarvek_core::RunIssue> issues);

}  // namespace zarvek_lint

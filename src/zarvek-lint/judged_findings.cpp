// Turning a judge's results into findings, filtering them, and reporting them.
#include "zarvek-lint/judged_findings.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "platform/read_file.hpp"
#include "platform/reader/messages.hpp"
#include "platform/reader/shown_path.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-catalog/value_sets.hpp"
#include "zarvek-core/document.hpp"
#include "zarvek-core/lint_engine.hpp"
#include "zarvek-core/rule_severity.hpp"
#include "zarvek-core/suppress/scan_suppressions.hpp"
#include "zarvek-lint/finish_diagnostics.hpp"
#include "zarvek-lint/lint_report_writer.hpp"
#include "zarvek-project/error_output.hpp"

namespace zarvek_lint {

namespace {

using zarvek_core::Diagnostic;

// One judgment implementation is enough: a rule that also has implementations of other kinds still
// accepts a judge's findings.
bool has_judgment_implementation(const zarvek_catalog::Rule& rule) {
  return std::any_of(rule.implementations.begin(), rule.implementations.end(), [](const auto& implementation) {
    return implementation.kind == zarvek_catalog::ImplementationKind::Judgment;
  });
}

// Only the first location counts; further ones are ignored. Without a location the path stays
// empty, and `judged_findings` takes an empty path as the sign of a finding about the whole
// change. The severity set here is the rule's general one, which `finish_diagnostics` may still
// replace by the one configured for the path.
Diagnostic finding_of(const judged::SarifResult& result, const zarvek_config::RuleEntry& entry) {
  Diagnostic finding;
  finding.rule = entry.rule.id;
  finding.severity = zarvek_core::diagnostic_severity_of(entry.severity);
  finding.message = result.message.text;
  finding.file_level = true;
  if (result.locations.empty()) return finding;
  const judged::Physical& location = result.locations.front().physical_location;
  finding.path = judged::decode_uri(location.artifact_location.uri);
  // A location without a region stays a file-level finding. Missing members are filled from the
  // start: a region with only startLine 12 becomes 12:1 to 12:1, and one with startLine 12,
  // startColumn 5 and endLine 14 ends at 14:5.
  if (const auto& region = location.region) {
    finding.file_level = false;
    finding.line = region->start_line;
    finding.column = region->start_column.value_or(1);
    finding.end_line = region->end_line.value_or(finding.line);
    finding.end_column = region->end_column.value_or(finding.column);
  }
  return finding;
}

// The findings of one file that its suppression comments leave; all of them when its bytes
// are not UTF-8 text.
void apply_file_suppressions(const zarvek_core::SuppressionContext& suppressions, const std::string& path,
                             std::string_view bytes, std::vector<Diagnostic>& findings) {
  const auto text = platform::Utf8View::validate(bytes);
  if (!text) return;
  const auto document = zarvek_core::Document::from_text(path, *text);
  zarvek_core::scan_suppressions(suppressions, document, zarvek_core::every_rule_ran, findings, false);
}

}  // namespace

JudgedFindings judged_findings(const std::vector<judged::Run>& runs, const zarvek_config::ResolvedRules& rules,
                               const PathFrame& frame, const zarvek_core::SuppressionContext& suppressions) {
  JudgedFindings judged;
  // Grouping by path lets each file be read and scanned for suppressions once, however many
  // results name it and in whichever run they stand. The key is the decoded path as written, so
  // `a.py` and `./a.py` form two groups.
  std::map<std::string, std::vector<Diagnostic>> by_path;  // in byte order of the paths
  for (const judged::Run& run : runs) {
    for (const judged::SarifResult& result : run.results) {
      const zarvek_config::RuleEntry* entry = zarvek_config::entry_of_rule(rules, result.rule_id);
      // The check needs only the catalog entry, not an active rule. A located finding of an
      // inactive rule therefore passes here and is left to the path rules in `finish_diagnostics`.
      if (entry == nullptr || !has_judgment_implementation(entry->rule)) {
        judged.not_judgment_rules.push_back(result.rule_id);
        continue;
      }
      Diagnostic finding = finding_of(result, *entry);
      if (finding.path.empty()) {
        // Findings without a path never go through `finish_diagnostics`, so whether the rule is
        // active has to be tested here. For the same reason they are neither sorted nor
        // de-duplicated.
        if (entry->active) judged.findings.push_back(std::move(finding));
      } else {
        // The subscript copies the path as the key before `push_back` moves the finding, so the
        // key is never taken from an emptied string.
        by_path[finding.path].push_back(std::move(finding));
      }
    }
  }
  std::vector<Diagnostic> located;
  for (auto& [path, findings] : by_path) {
    const auto bytes = platform::read_named_file(path, platform::kNoReadLimit);
    // A pipe or a device names no source that a judge can have read (and reading it could hang
    // or flood the run); a file that cannot be read for another reason keeps its findings.
    if (!bytes && bytes.error() == platform::FileReadError::NotRegularFile) {
      judged.not_regular_files.push_back(path);
      continue;
    }
    // Suppressions are applied file by file, since they need the file's text, and before the
    // finishing pass, which needs only paths and rules.
    if (bytes) apply_file_suppressions(suppressions, path, *bytes, findings);
    std::move(findings.begin(), findings.end(), std::back_inserter(located));
  }
  // The located findings of all files are finished in one call, so ordering and de-duplication
  // cover the whole list. They are then appended after the findings about the whole change.
  std::vector<Diagnostic> finished = finish_diagnostics(std::move(located), FindingFilter{std::nullopt, rules, frame});
  std::move(finished.begin(), finished.end(), std::back_inserter(judged.findings));
  return judged;
}

// Reading, the UTF-8 check and parsing each end the call before anything is printed, so a bad
// input file yields an error and no partial report. Results that are left out only cause warnings:
// they change neither the report's success nor the exit code.
std::expected<int, platform::ChainedError> report_judged_findings(const std::filesystem::path& judged,
                                                                  const LintArgs& args, const LintSession& session) {
  const auto cannot_read = [&](std::string cause) {
    return std::unexpected(platform::ChainedError(std::move(cause))
                               .wrap(fmt::format("cannot read `{}`", platform::reader::shown_path(judged))));
  };
  const auto bytes = platform::read_named_file(judged, platform::kNoReadLimit);
  if (!bytes) return cannot_read(bytes.error().message());
  if (!platform::is_valid_utf8(*bytes)) return cannot_read("stream did not contain valid UTF-8");
  auto runs = judged::parse_judged_sarif(*bytes);
  // The parser has already wrapped its error, so it is passed on without the "cannot read" text,
  // which is kept for files that give no usable text.
  if (!runs) return std::unexpected(std::move(runs.error()));

  const zarvek_config::ResolvedRules& rules = *session.rules;
  const JudgedFindings result = judged_findings(*runs, rules, session.frame, prepare_suppressions(session.rules));
  for (const std::string& rule : result.not_judgment_rules) {
    zarvek_project::print_error(platform::ChainedError(fmt::format(
        "`{}` is not a judgment rule of the catalog: its finding is left out", platform::reader::one_line(rule))));
  }
  for (const std::string& path : result.not_regular_files) {
    zarvek_project::print_error(platform::ChainedError(
        fmt::format("`{}` is not a regular file: its findings are left out", platform::reader::one_line(path))));
  }
  // The report is written before the exit code is chosen, so a failed write is returned as an
  // error even with `--exit-zero`.
  if (auto written = write_lint_report(args.statistics, args.output_format, rules.entries, result.findings, {});
      !written) {
    return std::unexpected(std::move(written.error()));
  }
  if (args.exit_zero) return 0;
  // The severities tested are the final ones, after the path configuration was applied. A rule
  // lowered from error to a milder severity for a path no longer makes the exit code 1 there.
  const bool error = std::any_of(result.findings.begin(), result.findings.end(), [](const Diagnostic& finding) {
    return finding.severity == zarvek_core::DiagnosticSeverity::Error;
  });
  return error ? 1 : 0;
}

}  // namespace zarvek_lint

// The four report formats and the statistics table of a lint run.
#include "zarvek-lint/lint_report_writer.hpp"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/io/output_lines.hpp"
#include "platform/json/writer.hpp"
#include "platform/process/standard_output.hpp"
#include "platform/reader/messages.hpp"
#include "platform/text/text_hash.hpp"
#include "zarvek-core/report/diagnostic_line.hpp"
#include "zarvek-core/report/json_entries.hpp"
#include "zarvek-core/report/rule_statistics.hpp"
#include "zarvek-core/report/sarif.hpp"
#include "zarvek-core/report/workflow_escape.hpp"
#include "zarvek-core/rule_severity.hpp"
#include "zarvek-project/error_output.hpp"
#include "zarvek-project/version.hpp"

namespace zarvek_lint {

namespace {

using platform::WriteResult;
using zarvek_core::Diagnostic;
using zarvek_core::DiagnosticSeverity;
using zarvek_core::LintReport;

// The code of the descriptor with exactly this id; none when no catalog rule has it.
class CodeOfRule {
 public:
  // When two descriptors share an id, the later one replaces the earlier, so a lookup gives a
  // single code.
  explicit CodeOfRule(const LintReport& report) {
    for (const zarvek_core::RuleDescriptor& rule : report.rules) codes_.insert_or_assign(rule.id, rule.code);
  }
  // The view points into a string held by `codes_`, so it is valid only while this object lives
  // and is not copied out of. `write_json` keeps one `CodeOfRule` for the whole document, which
  // covers each use.
  std::optional<std::string_view> operator()(std::string_view rule) const {
    const auto found = codes_.find(rule);
    if (found == codes_.end()) return std::nullopt;
    return found->second;
  }

 private:
  platform::TextMap<std::string> codes_;
};

// The first line that fails to write ends the report, and its error goes back as it is. An empty
// list of findings writes nothing and succeeds.
WriteResult write_text(const LintReport& report, platform::LineWriter& out) {
  for (const Diagnostic& finding : report.diagnostics) {
    if (auto written = out.line(zarvek_core::display_diagnostic_line(finding)); !written) return written;
  }
  return {};
}

// The results of the entry calls are dropped here on purpose of the loop in `write_json`, which
// asks the JSON writer for its status after each finding. A rule with no descriptor passes an
// empty optional as its code.
void write_finding_json(const Diagnostic& finding, const CodeOfRule& code_of, platform::json::JsonWriter& json) {
  json.begin_object();
  (void)zarvek_core::write_json_str_entry(json, "rule", finding.rule);
  (void)zarvek_core::write_json_opt_str_entry(json, "code", code_of(finding.rule));
  (void)zarvek_core::write_json_str_entry(json, "severity", zarvek_core::severity_name(finding.severity));
  (void)zarvek_core::write_json_str_entry(json, "path", finding.path);
  json.key("range");
  // A finding about a file as a whole has no position to show, so its "range" is an explicit null
  // instead of an object with meaningless numbers. Readers of the document must accept both.
  if (finding.file_level) {
    json.null();
  } else {
    json.begin_object();
    (void)zarvek_core::write_json_position_entry(json, "start", {finding.start, finding.line, finding.column});
    (void)zarvek_core::write_json_position_entry(json, "end", {finding.end, finding.end_line, finding.end_column});
    json.end_object();
  }
  (void)zarvek_core::write_json_str_entry(json, "message", finding.message);
  json.end_object();
}

WriteResult write_json(const LintReport& report, platform::OutputWriter& out) {
  const CodeOfRule code_of(report);
  platform::json::JsonWriter json(out);
  json.begin_object();
  (void)zarvek_core::write_json_schema_version(json);
  json.key("diagnostics");
  json.begin_array();
  for (const Diagnostic& finding : report.diagnostics) {
    write_finding_json(finding, code_of, json);
    // A failed write would make formatting the remaining findings wasted work. The break leaves
    // only the loop: the closing calls below still run, and the caller gets the outcome from
    // `finish()`.
    if (!json.status()) break;
  }
  json.end_array();
  (void)zarvek_core::write_json_run_issues(json, report.run_issues);
  json.end_object();
  return json.finish();
}

// GitHub annotations know three levels, so Hint and Info share "notice". The switch has no
// default, which lets a compiler warn about an enumerator that is added without a case; a value
// outside the enumerators falls through to "error" below.
std::string_view annotation_level(DiagnosticSeverity severity) {
  switch (severity) {
    case DiagnosticSeverity::Hint:
    case DiagnosticSeverity::Info: return "notice";
    case DiagnosticSeverity::Warning: return "warning";
    case DiagnosticSeverity::Error: return "error";
  }
  return "error";
}

// The values of a workflow command: "%" and the line breaks take the command's own escape
// ("%25", "%0D", "%0A"), which the runner decodes, so the annotation shows the breaks; the line
// writer escapes the other controls and keeps the annotation's leading "::" and the "##[" of its
// values, which the GitHub runner reads as parts of that one command (and escapes a "##vso[",
// which the Azure agent obeys in any line).
WriteResult write_github(const LintReport& report, platform::LineWriter& out) {
  using zarvek_core::escape_workflow_value;
  std::string line;
  for (const Diagnostic& finding : report.diagnostics) {
    // A warning of rule "x" in a.c from 3:5 to 3:9 becomes "::warning
    // file=a.c,line=3,col=5,endLine=3,endColumn=9,title=zarvek (x)::" followed by the message. The
    // flag of the escape call is true for property values (file and title) and false for the
    // message, which comes after the closing "::" and is not split into properties.
    line = fmt::format("::{} file={}", annotation_level(finding.severity), escape_workflow_value(finding.path, true));
    // Without positions the command goes straight from the file to the title, and the annotation
    // belongs to the file as a whole.
    if (!finding.file_level) {
      line += fmt::format(",line={},col={},endLine={},endColumn={}", finding.line, finding.column, finding.end_line,
                          finding.end_column);
    }
    line += fmt::format(",title={}::{}", escape_workflow_value(fmt::format("zarvek ({})", finding.rule), true),
                        escape_workflow_value(finding.message, false));
    if (auto written = out.own_command(line); !written) return written;
  }
  for (const zarvek_core::RunIssue& issue : report.run_issues) {
    // A run issue gets the error level whatever it is about, in line with the exit code 2 that
    // `run_lint` gives for it. It carries no file property. In this format the command is its only
    // report, since standard error gets run issues in the text format alone.
    if (auto written =
            out.own_command(fmt::format("::error title=zarvek::{}", escape_workflow_value(issue.raw_display(), false)));
        !written) {
      return written;
    }
  }
  return {};
}

WriteResult write_statistics_text(const std::vector<zarvek_core::RuleCount>& rows, platform::LineWriter& out) {
  for (const zarvek_core::RuleCount& row : rows) {
    // The count is right-aligned to 7 columns and the code padded to 12, so 42 findings of rule
    // "x" without a code give five spaces, "42", two spaces, "-" with its padding, a space and
    // "x". The widths are minimums: a longer value is not cut but pushes the rest of its row to
    // the right.
    if (auto written =
            out.line(fmt::format("{:>7}  {:<12} {}", row.count, platform::reader::one_line(row.code.value_or("-")),
                                 platform::reader::one_line(row.rule)));
        !written) {
      return written;
    }
  }
  return {};
}

// The rows are written in the order given. `report` is needed only for the run issues, which stay
// in the document so that counts from an incomplete run can be recognized as such.
WriteResult write_statistics_json(const std::vector<zarvek_core::RuleCount>& rows, const LintReport& report,
                                  platform::OutputWriter& out) {
  platform::json::JsonWriter json(out);
  json.begin_object();
  (void)zarvek_core::write_json_schema_version(json);
  json.key("statistics");
  json.begin_array();
  for (const zarvek_core::RuleCount& row : rows) {
    json.begin_object();
    (void)zarvek_core::write_json_str_entry(json, "rule", row.rule);
    (void)zarvek_core::write_json_opt_str_entry(json, "code", row.code);
    (void)zarvek_core::write_json_u64_entry(json, "count", row.count);
    json.end_object();
  }
  json.end_array();
  (void)zarvek_core::write_json_run_issues(json, report.run_issues);
  json.end_object();
  return json.finish();
}

}  // namespace

std::vector<zarvek_core::RuleDescriptor> rule_descriptors(std::span<const zarvek_config::RuleEntry> entries) {
  std::vector<zarvek_core::RuleDescriptor> descriptors;
  descriptors.reserve(entries.size());
  for (const zarvek_config::RuleEntry& entry : entries) {
    // The severity comes from the entry, not from the rule inside it, so the report shows what the
    // configuration made of it.
    descriptors.push_back(zarvek_core::RuleDescriptor{entry.rule.id, entry.rule.code, entry.rule.summary,
                                                      zarvek_core::diagnostic_severity_of(entry.severity)});
  }
  return descriptors;
}

std::expected<void, platform::ChainedError> write_report_body(bool statistics, zarvek_project::OutputFormat format,
                                                              const LintReport& report, platform::OutputWriter& out) {
  // A default result means success, so each branch below only has to replace it.
  WriteResult written;
  // The line formats go through this wrapper, while JSON and SARIF write to `out` directly. One
  // call uses one of the two ways, so their output does not mix.
  platform::LineWriter lines(out);
  if (statistics) {
    // `run_lint` refuses this combination before it lints anything. The check here holds the same
    // rule for a direct caller, and it must stay ahead of the first write so that a refusal leaves
    // `out` untouched.
    if (format == zarvek_project::OutputFormat::Sarif || format == zarvek_project::OutputFormat::Github) {
      return std::unexpected(platform::ChainedError("counts are only available in the text and json formats"));
    }
    const auto rows = zarvek_core::rule_statistics(report.diagnostics, report.rules);
    written = format == zarvek_project::OutputFormat::Json ? write_statistics_json(rows, report, out)
                                                           : write_statistics_text(rows, lines);
  } else {
    switch (format) {
      case zarvek_project::OutputFormat::Text: written = write_text(report, lines); break;
      case zarvek_project::OutputFormat::Json: written = write_json(report, out); break;
      case zarvek_project::OutputFormat::Sarif: written = zarvek_core::write_sarif(report, out); break;
      case zarvek_project::OutputFormat::Github: written = write_github(report, lines); break;
    }
  }
  if (!written) return std::unexpected(zarvek_project::stdout_write_error(written.error()));
  return {};
}

std::expected<void, platform::ChainedError> write_lint_report(bool statistics, zarvek_project::OutputFormat format,
                                                              std::span<const zarvek_config::RuleEntry> entries,
                                                              std::span<const zarvek_core::Diagnostic> findings,
                                                              std::span<const zarvek_core::RunIssue> issues) {
  // The descriptors are a named local declared before the report, so they outlive it and whatever
  // it refers to in them stays valid through the writing.
  const std::vector<zarvek_core::RuleDescriptor> descriptors = rule_descriptors(entries);
  const LintReport report{findings, issues, descriptors, zarvek_project::kVersion};
  {
    // The inner block ends the life of the standard output writer before anything goes to standard
    // error.
    platform::StdoutWriter out;
    auto body = write_report_body(statistics, format, report, out);
    // The flush is attempted even when the body failed. The body's error is returned first because
    // it happened first; a flush error counts only after a good body. Both returns skip the run
    // issues below.
    auto flushed = out.finish();
    if (!body) return body;
    if (!flushed) return std::unexpected(zarvek_project::stdout_write_error(flushed.error()));
  }
  // This also covers the text statistics table, which has no place for run issues. The other
  // formats have already written them as part of the report.
  if (format == zarvek_project::OutputFormat::Text) {
    for (const zarvek_core::RunIssue& issue : issues)
      zarvek_project::print_error(platform::ChainedError(issue.display()));
  }
  return {};
}

}  // namespace zarvek_lint

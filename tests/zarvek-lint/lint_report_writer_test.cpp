// The lint report writer: every format on the same findings, the statistics table, run issues
// in and around the documents, and output errors.
#include "zarvek-lint/lint_report_writer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "support/test_catalog.hpp"
#include "zarvek-project/version.hpp"

namespace {

using namespace zarvek_lint;
using config_tests::catalog;
using config_tests::config_of;
using zarvek_core::Diagnostic;
using zarvek_core::DiagnosticSeverity;
using zarvek_core::RunIssue;
using zarvek_core::RunIssueKind;

// Fixes the exact text of each output format. Findings and run issues go through write(), which
// joins them with descriptors made from the resolved rules and collects the output in a string
// together with any error. Expected documents are compared whole, apart from SARIF, where a few
// fragments are looked up. The last tests leave that helper: one uses a writer that fails part
// way, and one calls write_lint_report on the real streams to see which of them gets the run
// issues.
Diagnostic located(std::string path, std::string rule, DiagnosticSeverity severity, std::string message) {
  return Diagnostic{std::move(path), std::move(rule), severity, 4, 9, 2, 3, 2, 8, false, std::move(message)};
}

// Made by the production helper, so the writers see what a real file-level finding holds. Text
// shows it at 1:1, JSON gives a null range, and the GitHub format leaves out line and column.
Diagnostic whole_file(std::string path, std::string rule, DiagnosticSeverity severity, std::string message) {
  return zarvek_core::file_level_diagnostic(std::move(path), std::move(rule), severity, std::move(message));
}

// Resolved once and shared. file-size is configured as a warning while the findings below carry it
// as an error, so the expected reports also show that a finding's own severity is printed.
const std::vector<zarvek_config::RuleEntry>& entries() {
  static const std::vector<zarvek_config::RuleEntry> made = [] {
    auto rules = zarvek_config::resolve_rules(config_of("[rules.file-size]\nseverity = \"warning\""), catalog());
    // The fatal assertion macros need a function that returns void, so the failure is recorded
    // here and an empty list is returned.
    if (!rules) ADD_FAILURE() << rules.error().display();
    return rules ? rules->entries : std::vector<zarvek_config::RuleEntry>{};
  }();
  return made;
}

// Output and error are kept side by side, so a test can check that a refused report wrote nothing.
struct Written {
  std::string out;
  std::optional<std::string> error;
};

Written write(bool statistics, zarvek_project::OutputFormat format, const std::vector<Diagnostic>& findings,
              const std::vector<RunIssue>& issues = {}) {
  // A named local, so the descriptors live until the report has been written.
  const auto descriptors = rule_descriptors(entries());
  const zarvek_core::LintReport report{findings, issues, descriptors, zarvek_project::kVersion};
  Written written;
  platform::StringWriter out(written.out);
  // An error is stored and not asserted on, because some tests expect one.
  if (auto result = write_report_body(statistics, format, report, out); !result) {
    written.error = result.error().display();
  }
  return written;
}

// The first finding holds characters that the formats treat differently: comma and colon in the
// path, newline and percent sign in the message. extra-rule is not in the catalog, so it has no
// code and JSON prints null.
const std::vector<Diagnostic>& findings() {
  static const std::vector<Diagnostic> made = {
      located("src/a,b:c.py", "file-size", DiagnosticSeverity::Error, "line one\nline 50%: two"),
      whole_file("src/utils.py", "no-utils", DiagnosticSeverity::Hint, "whole"),
      located("x.py", "extra-rule", DiagnosticSeverity::Info, "i"),
  };
  return made;
}

// A read issue names a path and an extension issue names an extension; JSON prints just the key
// that applies.
const RunIssue kReadIssue{RunIssueKind::Read, std::nullopt, "gone.py", "No such file or directory"};
const RunIssue kExtensionIssue{RunIssueKind::Extension, "lint-ext", std::nullopt, "died"};

TEST(LintReportWriter, EveryFormatOnTheSameFindings) {
  struct Case {
    zarvek_project::OutputFormat format;
    std::string expected;
  };
  // Text turns the newline into a visible \n and keeps the percent sign, while the GitHub format
  // writes %0A and %25, and in the path %2C and %3A. Hint and info both become a notice there, as
  // it has no lower level. The run issues are part of the JSON and GitHub documents but not of the
  // text body.
  const Case cases[] = {
      {zarvek_project::OutputFormat::Text,
       "src/a,b:c.py:2:3: error [file-size] line one\\nline 50%: two\n"
       "src/utils.py:1:1: hint [no-utils] whole\n"
       "x.py:2:3: info [extra-rule] i\n"},
      {zarvek_project::OutputFormat::Json,
       "{\"schema_version\":1,\"diagnostics\":["
       "{\"rule\":\"file-size\",\"code\":\"ZVSTRUC001\",\"severity\":\"error\",\"path\":\"src/a,b:c.py\","
       "\"range\":{\"start\":{\"offset\":4,\"line\":2,\"column\":3},\"end\":{\"offset\":9,\"line\":2,\"column\":8}},"
       "\"message\":\"line one\\nline 50%: two\"},"
       "{\"rule\":\"no-utils\",\"code\":\"ZVSTRUC002\",\"severity\":\"hint\",\"path\":\"src/utils.py\",\"range\":null,"
       "\"message\":\"whole\"},"
       "{\"rule\":\"extra-rule\",\"code\":null,\"severity\":\"info\",\"path\":\"x.py\","
       "\"range\":{\"start\":{\"offset\":4,\"line\":2,\"column\":3},\"end\":{\"offset\":9,\"line\":2,\"column\":8}},"
       "\"message\":\"i\"}],"
       "\"errors\":[{\"kind\":\"read\",\"path\":\"gone.py\",\"message\":\"No such file or directory\"},"
       "{\"kind\":\"extension\",\"extension\":\"lint-ext\",\"message\":\"died\"}]}\n"},
      {zarvek_project::OutputFormat::Github,
       "::error file=src/a%2Cb%3Ac.py,line=2,col=3,endLine=2,endColumn=8,title=zarvek (file-size)::"
       "line one%0Aline 50%25: two\n"
       "::notice file=src/utils.py,title=zarvek (no-utils)::whole\n"
       "::notice file=x.py,line=2,col=3,endLine=2,endColumn=8,title=zarvek (extra-rule)::i\n"
       "::error title=zarvek::read `gone.py`: No such file or directory\n"
       "::error title=zarvek::extension `lint-ext`: died\n"},
  };
  for (const Case& c : cases) {
    const Written written = write(false, c.format, findings(), {kReadIssue, kExtensionIssue});
    EXPECT_FALSE(written.error.has_value());
    EXPECT_EQ(written.out, c.expected) << name_of(c.format);
  }
  // The SARIF document (its own writer's tests check its shape) carries the run issues.
  const Written sarif = write(false, zarvek_project::OutputFormat::Sarif, findings(), {kReadIssue});
  // The tool version is spelled out, so a new kVersion has to be changed here as well.
  EXPECT_NE(sarif.out.find("\"version\":\"0.11.0\""), std::string::npos);
  // One read issue is enough to mark the run as unsuccessful.
  EXPECT_NE(sarif.out.find("\"executionSuccessful\":false"), std::string::npos);
  EXPECT_NE(sarif.out.find("\"properties\":{\"code\":\"ZVSTRUC001\"}"), std::string::npos);
  EXPECT_EQ(sarif.out.back(), '\n');
}

// A finding whose path and message read as workflow commands: in no format does a line of the
// report become one, but the GitHub format's own annotation, which the GitHub runner reads as
// that one command and whose values keep their "##[" (not their "##vso[", which the Azure agent
// obeys in any line).
TEST(LintReportWriter, NoValueMakesAWorkflowCommand) {
  // The path puts a command after leading blanks, the rule holds a bare marker, and the message
  // has both bracket forms and a command after a newline.
  const std::vector<Diagnostic> forged = {
      located("  ::error file=f::x.py", "r##[x", DiagnosticSeverity::Warning, "##[error]m ##vso[v]1\n::error::n")};
  const std::pair<zarvek_project::OutputFormat, std::string> cases[] = {
      {zarvek_project::OutputFormat::Text,
       "  \\u{3a}:error file=f::x.py:2:3: warning [r##\\u{5b}x] ##\\u{5b}error]m ##vso\\u{5b}v]1\\n::error::n\n"},
      {zarvek_project::OutputFormat::Github,
       "::warning file=  %3A%3Aerror file=f%3A%3Ax.py,line=2,col=3,endLine=2,endColumn=8,"
       "title=zarvek (r##[x)::##[error]m ##vso\\u{5b}v]1%0A::error::n\n"},
      {zarvek_project::OutputFormat::Json,
       "{\"schema_version\":1,\"diagnostics\":[{\"rule\":\"r##\\u005bx\",\"code\":null,\"severity\":\"warning\","
       "\"path\":\"  ::error file=f::x.py\",\"range\":{\"start\":{\"offset\":4,\"line\":2,\"column\":3},"
       "\"end\":{\"offset\":9,\"line\":2,\"column\":8}},\"message\":\"##\\u005berror]m ##vso\\u005bv]1\\n::error::n\"}],"
       "\"errors\":[]}\n"},
  };
  for (const auto& [format, expected] : cases) {
    EXPECT_EQ(write(false, format, forged).out, expected) << name_of(format);
  }
  const std::string sarif = write(false, zarvek_project::OutputFormat::Sarif, forged).out;
  EXPECT_EQ(sarif.find("##["), std::string::npos);
  EXPECT_EQ(sarif.find("##vso["), std::string::npos);
  // Shows that the value is still there in escaped form, so the two searches above do not pass
  // merely because it was dropped.
  EXPECT_NE(sarif.find("##vso\\u005bv]1"), std::string::npos);
}

TEST(LintReportWriter, AnEmptyRunInJson) {
  // With nothing to report, JSON still prints a complete document, so a consumer can parse it; the
  // line formats print nothing.
  EXPECT_EQ(write(false, zarvek_project::OutputFormat::Json, {}).out,
            "{\"schema_version\":1,\"diagnostics\":[],\"errors\":[]}\n");
  EXPECT_EQ(write(false, zarvek_project::OutputFormat::Text, {}).out, "");
  EXPECT_EQ(write(false, zarvek_project::OutputFormat::Github, {}).out, "");
}

TEST(LintReportWriter, StatisticsRows) {
  // The order is mixed on purpose. Rows go by falling count and then by id: file-size precedes
  // no-utils at two each, and a-rule-with-a-long-id comes last with one, although its id sorts
  // first.
  const std::vector<Diagnostic> counted = {
      located("a.py", "no-utils", DiagnosticSeverity::Error, "m"),
      located("b.py", "file-size", DiagnosticSeverity::Error, "m"),
      located("c.py", "a-rule-with-a-long-id", DiagnosticSeverity::Error, "m"),
      located("d.py", "no-utils", DiagnosticSeverity::Error, "m"),
      located("e.py", "file-size", DiagnosticSeverity::Error, "m"),
  };
  // The count is right-aligned in 7 columns and the code padded to 12, followed by one space:
  // ZVSTRUC001 has 10 characters and so gets three spaces. A rule without a code shows a dash. The
  // read issue leaves no trace in the text table, while JSON lists it.
  EXPECT_EQ(write(true, zarvek_project::OutputFormat::Text, counted, {kReadIssue}).out,
            "      2  ZVSTRUC001   file-size\n"
            "      2  ZVSTRUC002   no-utils\n"
            "      1  -            a-rule-with-a-long-id\n");
  EXPECT_EQ(write(true, zarvek_project::OutputFormat::Json, counted, {kReadIssue}).out,
            "{\"schema_version\":1,\"statistics\":["
            "{\"rule\":\"file-size\",\"code\":\"ZVSTRUC001\",\"count\":2},"
            "{\"rule\":\"no-utils\",\"code\":\"ZVSTRUC002\",\"count\":2},"
            "{\"rule\":\"a-rule-with-a-long-id\",\"code\":null,\"count\":1}],"
            "\"errors\":[{\"kind\":\"read\",\"path\":\"gone.py\",\"message\":\"No such file or directory\"}]}\n");
  for (const zarvek_project::OutputFormat format :
       {zarvek_project::OutputFormat::Sarif, zarvek_project::OutputFormat::Github}) {
    const Written refused = write(true, format, counted);
    EXPECT_EQ(refused.error, "counts are only available in the text and json formats");
    // The format is refused before the first byte goes out.
    EXPECT_EQ(refused.out, "");
  }
}

TEST(LintReportWriter, ALongCodePushesTheRuleIdRight) {
  // This code has 16 characters, more than the 12 of its column. It is printed whole with a single
  // space after it, not cut.
  zarvek_core::RuleDescriptor descriptor{"r", "ACMELONGCODE0001", "", DiagnosticSeverity::Error};
  const std::vector<Diagnostic> counted = {located("a.py", "r", DiagnosticSeverity::Error, "m")};
  std::string out;
  platform::StringWriter writer(out);
  const zarvek_core::LintReport report{counted, {}, std::span(&descriptor, 1), zarvek_project::kVersion};
  ASSERT_TRUE(write_report_body(true, zarvek_project::OutputFormat::Text, report, writer).has_value());
  EXPECT_EQ(out, "      1  ACMELONGCODE0001 r\n");
}

TEST(LintReportWriter, DescriptorsCarryEveryCatalogRuleWithItsEffectiveSeverity) {
  const auto descriptors = rule_descriptors(entries());
  ASSERT_EQ(descriptors.size(), entries().size());
  // Relies on file-size being the first resolved entry.
  EXPECT_EQ(descriptors[0].id, "file-size");
  EXPECT_EQ(descriptors[0].code, "ZVSTRUC001");
  // The warning comes from the configuration in entries(), which shows that descriptors carry the
  // resolved severity.
  EXPECT_EQ(descriptors[0].severity, DiagnosticSeverity::Warning);
}

// A writer whose output is gone after `room` bytes, like a pipe whose reader has left.
class ClosedAfter final : public platform::OutputWriter {
 public:
  explicit ClosedAfter(std::size_t room) : room_(room) {}
  platform::WriteResult write(std::string_view bytes) override {
    // A piece that does not fit is refused whole, with nothing taken from the room. With 10 bytes
    // of room, a piece of 6 leaves 4, and a following piece of 5 fails.
    if (bytes.size() > room_) return std::unexpected(std::make_error_code(std::errc::broken_pipe));
    // Cannot wrap below zero, because larger pieces were refused above.
    room_ -= bytes.size();
    return {};
  }

 private:
  std::size_t room_;
};

TEST(LintReportWriter, AWriteErrorStopsTheReport) {
  const auto descriptors = rule_descriptors(entries());
  const std::vector<RunIssue> issues;
  const zarvek_core::LintReport report{findings(), issues, descriptors, zarvek_project::kVersion};
  for (const zarvek_project::OutputFormat format :
       {zarvek_project::OutputFormat::Text, zarvek_project::OutputFormat::Json, zarvek_project::OutputFormat::Sarif,
        zarvek_project::OutputFormat::Github}) {
    // Ten bytes are fewer than the shortest of these reports, so each format meets the error. The
    // writer is made anew because its room is used up.
    ClosedAfter out(10);
    const auto result = write_report_body(false, format, report, out);
    ASSERT_FALSE(result.has_value()) << name_of(format);
    // message() gives the outer error alone, without the chain of causes that display() adds.
    EXPECT_EQ(result.error().message(), "cannot write to standard output");
  }
}

TEST(LintReportWriter, TextRunIssuesGoToStandardErrorAfterTheReport) {
  const std::vector<Diagnostic> one = {located("a.py", "file-size", DiagnosticSeverity::Error, "m")};
  const std::vector<RunIssue> issues = {kReadIssue, kExtensionIssue};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // This entry point writes to the real streams itself, so they are captured instead of passing a
  // writer.
  const auto result = write_lint_report(false, zarvek_project::OutputFormat::Text, entries(), one, issues);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(out, "a.py:2:3: error [file-size] m\n");
  // Issues keep the order in which they were given, one line each.
  EXPECT_EQ(err, "zarvek: read `gone.py`: No such file or directory\nzarvek: extension `lint-ext`: died\n");
  // in any other format they stay inside the document
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(write_lint_report(false, zarvek_project::OutputFormat::Json, entries(), one, issues).has_value());
  // Nothing may be said twice: an issue inside the document must not appear on standard error too.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("\"errors\":[{\"kind\":\"read\""), std::string::npos);
}

}  // namespace

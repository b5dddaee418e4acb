// Extension replies as findings: positions on the text that was sent, severities by exact name,
// findings on files that were not sent or that end before they start left out, and findings of
// other rules dropped with one line per rule.
#include "zarvek-lint/extension_run.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using zarvek_core::Diagnostic;
using zarvek_core::DiagnosticSeverity;
using zarvek_ext::ExtensionFile;
using zarvek_ext::WireDiagnostic;

// `start` and `end` are byte offsets into the text sent, with the end excluded. The defaults `r`
// and `m` are what the table below expects as rule and message.
WireDiagnostic wire(std::string path, std::string severity, std::uint64_t start, std::uint64_t end,
                    std::string rule = "r") {
  return WireDiagnostic{std::move(path), std::move(rule), std::move(severity), start, end, "m"};
}

// One reply finding and what it should become. Lines and columns count from 1, and the end column
// is the one after the last character.
struct ConversionCase {
  std::string name;
  WireDiagnostic finding;
  DiagnosticSeverity severity;
  std::uint64_t line, column, end_line, end_column;
};

TEST(ConvertExtensionReply, PositionsAndSeveritiesTable) {
  const std::vector<ExtensionFile> sent = {{"a.py", "ab\ncé x\n"}, {"b.py", "one\r\ntwo"}};
  const std::vector<ConversionCase> cases = {
      {"start of the file", wire("a.py", "error", 0, 2), DiagnosticSeverity::Error, 1, 1, 1, 3},
      {"columns count characters", wire("a.py", "warning", 6, 7), DiagnosticSeverity::Warning, 2, 3, 2, 4},
      {"info", wire("a.py", "info", 3, 3), DiagnosticSeverity::Info, 2, 1, 2, 1},
      {"hint is Hint", wire("a.py", "hint", 0, 1), DiagnosticSeverity::Hint, 1, 1, 1, 2},
      {"names are exact", wire("a.py", "Error", 0, 1), DiagnosticSeverity::Hint, 1, 1, 1, 2},
      {"past the end is clamped", wire("a.py", "error", 9, 400), DiagnosticSeverity::Error, 3, 1, 3, 1},
      {"the other file's text", wire("b.py", "error", 5, 8), DiagnosticSeverity::Error, 2, 1, 2, 4},
      {"a carriage return belongs to its line", wire("b.py", "error", 3, 4), DiagnosticSeverity::Error, 1, 4, 1, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both files are passed for every case, so the text must be picked by the path of the finding.
    const auto converted = zarvek_lint::convert_extension_reply(sent, {c.finding});
    ASSERT_EQ(converted.findings.size(), 1u);
    const Diagnostic& got = converted.findings[0];
    // Offsets are expected as they were sent. In the case past the end, 400 stays in the result
    // while line and column are clamped to the end of the text.
    EXPECT_EQ(got, (Diagnostic{c.finding.path, "r", c.severity, c.finding.start, c.finding.end, c.line, c.column,
                               c.end_line, c.end_column, false, "m"}));
    EXPECT_THAT(converted.unsent_paths, IsEmpty());
  }
}

TEST(ConvertExtensionReply, FindingsOnFilesNotSentAreLeftOut) {
  const std::vector<ExtensionFile> sent = {{"a.py", "x"}};
  const auto converted = zarvek_lint::convert_extension_reply(
      sent, {wire("z.py", "error", 0, 1), wire("a.py", "error", 0, 1), wire("../etc/x", "error", 0, 1),
             wire("z.py", "info", 0, 0), wire("A.py", "error", 0, 1)});
  ASSERT_EQ(converted.findings.size(), 1u);
  EXPECT_EQ(converted.findings[0].path, "a.py");
  // Paths are compared exactly, so `A.py` is not `a.py`. Each path is listed once, in byte order:
  // `.` comes before `A`, and `A` before `z`.
  EXPECT_THAT(converted.unsent_paths, ElementsAre("../etc/x", "A.py", "z.py"));
}

// A finding whose end lies before its start names no range of the file; one that is empty is
// a place and stays.
TEST(ConvertExtensionReply, FindingsThatEndBeforeTheyStartAreLeftOut) {
  const std::vector<ExtensionFile> sent = {{"a.py", "abcdef"}, {"b.py", "xyz"}};
  // The offsets 400 and 399 lie past the end of `b.py`. Clamped, both would be 3 and look like an
  // empty place, so the order has to be checked on the offsets as sent. The finding on `z.py` is
  // backward too, but counts only as unsent.
  const auto converted = zarvek_lint::convert_extension_reply(
      sent, {wire("b.py", "error", 2, 1), wire("a.py", "error", 3, 3), wire("a.py", "error", 5, 0),
             wire("b.py", "error", 400, 399), wire("z.py", "error", 2, 1)});
  ASSERT_EQ(converted.findings.size(), 1u);
  EXPECT_EQ(converted.findings[0].start, 3u);
  // `b.py` has two such findings and comes first in the reply, but the list is sorted and names it
  // once.
  EXPECT_THAT(converted.backward_paths, ElementsAre("a.py", "b.py"));
  EXPECT_THAT(converted.unsent_paths, ElementsAre("z.py"));

  testing::internal::CaptureStderr();
  zarvek_lint::report_backward_findings("my-ext", converted.backward_paths);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zarvek: `my-ext` answered with a finding on `a.py` that ends before it starts: left out\n"
            "zarvek: `my-ext` answered with a finding on `b.py` that ends before it starts: left out\n");
}

TEST(KeepFindingsOfRules, OneLinePerForeignRuleInByteOrder) {
  std::vector<Diagnostic> findings;
  // Byte order puts upper case before lower case, so `Alpha` is reported ahead of `alpha` and as a
  // rule of its own. The repeated `zeta` and `alpha` give one line each.
  for (const char* rule : {"own", "zeta", "alpha", "own", "zeta", "alpha", "Alpha"}) {
    findings.push_back(Diagnostic{.path = "a.py", .rule = rule, .message = "m"});
  }
  const std::string_view own[] = {"own"};
  testing::internal::CaptureStderr();
  // The name in the lines and the rules to keep are separate arguments, since an extension such as
  // `my-ext` need not be named like a rule it answers for.
  const auto kept = zarvek_lint::keep_findings_of_rules("my-ext", own, findings);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zarvek: `my-ext` answered with a finding of `Alpha`: left out\n"
            "zarvek: `my-ext` answered with a finding of `alpha`: left out\n"
            "zarvek: `my-ext` answered with a finding of `zeta`: left out\n");
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].rule, "own");
  EXPECT_EQ(kept[1].rule, "own");
}

TEST(ReportUnsentPaths, OneLinePerPath) {
  const std::vector<std::string> paths = {"ghost.py", "x/y.py"};
  testing::internal::CaptureStderr();
  // The name is printed as given between the backquotes, so a whole command line with spaces
  // serves as well as a rule id.
  zarvek_lint::report_unsent_paths("node ext.mjs", paths);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "zarvek: `node ext.mjs` answered with a finding on `ghost.py`, a file it was not sent: left out\n"
            "zarvek: `node ext.mjs` answered with a finding on `x/y.py`, a file it was not sent: left out\n");
}

}  // namespace

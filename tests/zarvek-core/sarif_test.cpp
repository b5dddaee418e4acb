// The SARIF report: the exact document for small reports, the rule table and URI encoding,
// a write error stopping the output, and every document valid against the official SARIF
// 2.1.0 JSON schema as an independent validator (python3-jsonschema) judges it.
#include "zarvek-core/report/sarif.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.hpp"

namespace {

using namespace zarvek_core;

// Builds small lint reports in memory, turns them into SARIF text through a string writer and
// compares that text byte for byte, or hands it to a Python validator. `finding` supplies
// diagnostics with fixed positions, so the expected regions can be written out as constants, and
// `sarif_of` does the writing and records a failure if it is refused. The rule table and the URI
// encoding are also checked directly, and a writer with a byte budget plays a full disk. The
// schema check sends several documents in one run, ending with two broken ones that must be
// refused.
Diagnostic finding(std::string path, std::string rule, DiagnosticSeverity severity, bool file_level = false) {
  Diagnostic d;
  d.path = std::move(path);
  d.rule = std::move(rule);
  d.severity = severity;
  d.file_level = file_level;
  if (!file_level) {
    // Offsets 4 to 9 are half-open, so the report shows `byteLength` 9 - 4 = 5; columns 3 to 8
    // span the same five characters.
    d.start = 4;
    d.end = 9;
    d.line = 2;
    d.column = 3;
    d.end_line = 2;
    d.end_column = 8;
  }
  d.message = "Say \"why\"\nsecond line";
  return d;
}

// Uses EXPECT because GoogleTest's ASSERT macros only work in functions that return void; after a
// failed write the text written so far is still returned.
std::string sarif_of(const LintReport& report) {
  std::string out;
  platform::StringWriter writer(out);
  EXPECT_TRUE(write_sarif(report, writer));
  return out;
}

const std::string kHead = R"({"$schema":")" + std::string(kSarifSchemaUrl) + R"(","version":"2.1.0","runs":[{)";

// With nothing to report, `rules` and `results` are still written as empty arrays, while the
// notifications member is left out and the execution counts as successful.
TEST(Sarif, EmptyReport) {
  EXPECT_EQ(sarif_of(LintReport{{}, {}, {}, "0.11.0"}),
            kHead +
                R"("tool":{"driver":{"name":"zarvek","version":"0.11.0","rules":[]}},"columnKind":"unicodeCodePoints",)"
                R"("results":[],"invocations":[{"executionSuccessful":true}]}]})"
                "\n");
}

// Described rules come first in the table in their given order, then the undescribed ids, sorted:
// `no-utils` 0, `quiet` 1, `alpha` 2, `zeta` 3. That is why the first result, `zeta`, has
// `ruleIndex` 3 although no descriptor names it.
TEST(Sarif, FindingsRulesAndIssues) {
  // SARIF has no hint level, so both Hint and Info come out as `note`; the empty summary and code
  // of `quiet` are written as empty strings, not dropped.
  const std::vector<RuleDescriptor> rules = {{"no-utils", "ZV001", "No utils modules", DiagnosticSeverity::Error},
                                             {"quiet", "", "", DiagnosticSeverity::Hint}};
  const std::vector<Diagnostic> findings = {finding("src/my file.py", "zeta", DiagnosticSeverity::Warning),
                                            finding("src/utils.py", "no-utils", DiagnosticSeverity::Error, true),
                                            finding("a.py", "alpha", DiagnosticSeverity::Info)};
  const std::vector<RunIssue> issues = {RunIssue{RunIssueKind::Read, std::nullopt, "x.py", "denied"},
                                        RunIssue{RunIssueKind::Extension, "ext", std::nullopt, "died"}};
  const std::string message = R"("message":{"text":"Say \"why\"\nsecond line"})";
  const std::string region =
      R"("region":{"startLine":2,"startColumn":3,"endLine":2,"endColumn":8,"byteOffset":4,"byteLength":5})";
  EXPECT_EQ(
      sarif_of(LintReport{findings, issues, rules, "0.11.0"}),
      kHead +
          R"("tool":{"driver":{"name":"zarvek","version":"0.11.0","rules":[)"
          R"({"id":"no-utils","shortDescription":{"text":"No utils modules"},"defaultConfiguration":{"level":"error"},"properties":{"code":"ZV001"}},)"
          R"({"id":"quiet","shortDescription":{"text":""},"defaultConfiguration":{"level":"note"},"properties":{"code":""}},)"
          R"({"id":"alpha"},{"id":"zeta"}]}},"columnKind":"unicodeCodePoints","results":[)"
          R"({"ruleId":"zeta","ruleIndex":3,"level":"warning",)" +
          message + R"(,"locations":[{"physicalLocation":{"artifactLocation":{"uri":"src/my%20file.py"},)" + region +
          R"(}}]},)"
          R"({"ruleId":"no-utils","ruleIndex":0,"level":"error",)" +
          message +
          R"(,"locations":[{"physicalLocation":{"artifactLocation":{"uri":"src/utils.py"}}}]},)"
          R"({"ruleId":"alpha","ruleIndex":2,"level":"note",)" +
          message + R"(,"locations":[{"physicalLocation":{"artifactLocation":{"uri":"a.py"},)" + region +
          R"(}}]}],)"
          R"("invocations":[{"executionSuccessful":false,"toolExecutionNotifications":[)"
          R"({"level":"error","message":{"text":"read `x.py`: denied"}},)"
          R"({"level":"error","message":{"text":"extension `ext`: died"}}]}]}]})"
          "\n");
}

TEST(Sarif, RuleTableAppendsUndescribedIdsOnceSortedByBytes) {
  const std::vector<RuleDescriptor> rules = {{"b", "ZV2", "s", DiagnosticSeverity::Warning},
                                             {"b", "ZV3", "t", DiagnosticSeverity::Error}};
  // The id `z` occurs twice but gets a single row, and `B` (0x42) sorts before `z` (0x7A). Case
  // matters: `B` is not covered by the descriptor `b`.
  const std::vector<Diagnostic> findings = {finding("a", "z", DiagnosticSeverity::Hint),
                                            finding("a", "B", DiagnosticSeverity::Hint),
                                            finding("a", "z", DiagnosticSeverity::Hint),
                                            finding("a", "b", DiagnosticSeverity::Hint)};
  const SarifRuleTable table = sarif_rule_table(LintReport{findings, {}, rules, "0"});
  std::vector<std::string> ids;
  for (const SarifRule& rule : table.rules) ids.push_back(rule.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"b", "b", "B", "z"}));
  EXPECT_EQ(table.index.find("b")->second, 1u);  // of equal ids, the later
  EXPECT_EQ(table.index.find("z")->second, 3u);
  EXPECT_FALSE(table.rules[2].level.has_value());
}

// In these samples letters, digits and `/ - . _ ~` stay as they are, and other bytes become `%`
// with two uppercase hex digits.
TEST(Sarif, UriEncodingIsByteByByte) {
  EXPECT_EQ(sarif_uri_encode("my file.py"), "my%20file.py");
  EXPECT_EQ(sarif_uri_encode("\xc3\xa9.py"), "%C3%A9.py");
  EXPECT_EQ(sarif_uri_encode("a/b-c_d~e.F9"), "a/b-c_d~e.F9");
  EXPECT_EQ(sarif_uri_encode("100%\\x:y#?"), "100%25%5Cx%3Ay%23%3F");
}

// Accepts `budget` bytes, then fails.
class ShortWriter final : public platform::OutputWriter {
 public:
  explicit ShortWriter(std::size_t budget) : budget_(budget) {}
  // A write larger than the remaining budget is refused whole and leaves the budget as it was, so
  // a later, shorter write could still get through.
  platform::WriteResult write(std::string_view bytes) override {
    if (bytes.size() > budget_) return std::unexpected(std::make_error_code(std::errc::no_space_on_device));
    budget_ -= bytes.size();
    written += bytes;
    return {};
  }
  std::string written;

 private:
  std::size_t budget_;
};

TEST(Sarif, WriteErrorStopsTheDocument) {
  ShortWriter writer(100);
  const auto result = write_sarif(LintReport{{}, {}, {}, "0.11.0"}, writer);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), std::make_error_code(std::errc::no_space_on_device));
  EXPECT_LE(writer.written.size(), 100u);
  // The closing line break is one byte and might still fit in the leftover budget, so its absence
  // shows that writing ended at the error.
  EXPECT_EQ(writer.written.find('\n'), std::string::npos);
}

// What the schema validator says of each document, one answer per document.
std::vector<std::string> validate(const std::vector<std::string>& documents) {
  const std::filesystem::path schema =
      std::filesystem::path(ZARVEK_PINNED_DIR) / "sarif-schema/lib/schemas/sarif-2.1.0-rtm.5.json";
  EXPECT_TRUE(std::filesystem::exists(schema)) << schema << " is missing: run scripts/bootstrap";
  std::string input;
  for (const std::string& document : documents) input += document;  // each ends with its line break
  const test_support::ProgramRun run = test_support::run_program(
      {"/usr/bin/python3", std::string(ZARVEK_TEST_DATA) + "/validate_sarif.py", schema.string()}, input);
  EXPECT_EQ(run.exit_code, 0) << "python3-jsonschema is needed (scripts/bootstrap installs it)";
  std::vector<std::string> answers;
  std::size_t from = 0;
  // Text after the last line break is not counted as an answer, so a cut-off output shows up in
  // the caller as a wrong number of answers.
  for (std::size_t end; (end = run.output.find('\n', from)) != std::string::npos; from = end + 1) {
    answers.push_back(run.output.substr(from, end - from));
  }
  return answers;
}

TEST(Sarif, DocumentsAreValidAgainstTheSchema) {
  const std::vector<RuleDescriptor> rules = {{"no-utils", "ZV001", "No utils", DiagnosticSeverity::Error},
                                             {"empty", "", "", DiagnosticSeverity::Info},
                                             {"hinted", "ZV9", "h", DiagnosticSeverity::Hint}};
  const std::vector<Diagnostic> findings = {finding("src/a b%.py", "no-utils", DiagnosticSeverity::Error),
                                            finding("\xc3\xa9/x.ts", "other", DiagnosticSeverity::Hint, true),
                                            finding("c:\\d.py", "hinted", DiagnosticSeverity::Warning),
                                            finding("", "empty", DiagnosticSeverity::Info)};
  const std::vector<RunIssue> issues = {RunIssue{RunIssueKind::Read, std::nullopt, "x", "denied"},
                                        RunIssue{RunIssueKind::Extension, "e", std::nullopt, "died"},
                                        RunIssue{RunIssueKind::Read, std::nullopt, std::nullopt, "alone"}};
  std::vector<std::string> documents = {
      sarif_of(LintReport{{}, {}, {}, "0.11.0"}),
      sarif_of(LintReport{findings, {}, rules, "0.11.0"}),
      sarif_of(LintReport{findings, issues, {}, "0.11.0"}),
      sarif_of(LintReport{{}, issues, rules, ""}),
  };
  const std::size_t valid = documents.size();
  // Controls: the validator must refuse a wrong level and a missing version.
  std::string bad_level = documents[1];
  // The first match is the default level of `no-utils` in the rule table, since the rules are
  // written before the results; 15 is the length of the matched text.
  bad_level.replace(bad_level.find(R"("level":"error")"), 15, R"("level":"fatal")");
  documents.push_back(bad_level);
  std::string no_version = documents[0];
  // Removes the 18 characters of the SARIF version; the tool's own version, `0.11.0`, does not
  // match the search text.
  no_version.replace(no_version.find(R"("version":"2.1.0",)"), 18, "");
  documents.push_back(no_version);

  const std::vector<std::string> answers = validate(documents);
  // Ends the test on a wrong count, since the checks below index `answers` by document.
  ASSERT_EQ(answers.size(), documents.size());
  for (std::size_t i = 0; i < valid; ++i) EXPECT_EQ(answers[i], "ok") << documents[i];
  // Without these two refusals, a validator that answered `ok` to anything would pass.
  EXPECT_NE(answers[valid], "ok");
  EXPECT_NE(answers[valid + 1], "ok");
}

}  // namespace

// Judged findings: the strict SARIF subset with its reader messages, the uri decoding, and
// the findings made of a judge's results (judgment rules only, change findings, regions,
// suppression comments, the per-path configuration, files that are not regular files).
#include "zarvek-lint/judged_findings.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_tree.hpp"
#include "support/test_catalog.hpp"
#include "zarvek-core/report/lint_report.hpp"

namespace {

using namespace zarvek_lint;
using zarvek_core::Diagnostic;

// Follows a judge's answer from SARIF text to printed report, one stage at a time. The text is
// parsed into runs or into one error that names the place, uris are decoded into paths, and
// results become findings after the checks on rule, configuration, suppression comments and kind
// of file. The last test runs the same way from a file on disk through to output and exit code.
// Tests that touch the disk build a temporary tree and make it the working folder first, because
// the results name their files relative to it.
TEST(JudgedSarif, ReadsTheSubsetAndRefusesTheRest) {
  struct Case {
    std::string text;
    std::string expected;  // "runs N" when read, else the error's whole chain
  };
  // Every refusal starts with this text, followed by the path of the field where one applies, the
  // reason and the position.
  const std::string prefix = "the judged findings are not SARIF: ";
  // An array may stand for an object, with its fields in order: [[]] is a document whose runs are
  // empty, and a result may stop after its message, but not after its rule id. The column is that
  // of the last byte read: the second "runs" key covers columns 12 to 17, so the duplicate is
  // reported at 17.
  const Case cases[] = {
      {"{\"runs\":[]}", "runs 0"},
      {" [[]] \n", "runs 0"},
      {"{\"version\":\"2.1.0\",\"runs\":[{\"tool\":{},\"results\":[]},{}]}", "runs 2"},
      {"{\"runs\":[[[[\"r\",{\"text\":\"m\"}]]]]}", "runs 1"},
      {"{}", prefix + "missing field `runs` at line 1 column 2"},
      {"[]", prefix + "invalid length 0, expected struct Sarif with 1 element at line 1 column 2"},
      {"{\"runs\":[],\"runs\":[]}", prefix + "duplicate field `runs` at line 1 column 17"},  // the second key
      {"{\"runs\":[{\"results\":null}]}",
       prefix + "runs[0].results: invalid type: unit value, expected a sequence at line 1 column 24"},
      {"{\"runs\":[{\"results\":[{\"ruleId\":\"r\"}]}]}",
       prefix + "runs[0].results[0]: missing field `message` at line 1 column 35"},
      {"{\"runs\":[{\"results\":[[\"r\"]]}]}",
       prefix +
           "runs[0].results[0]: invalid length 1, expected struct SarifResult with 3 elements at line 1 column 26"},
      {"{\"runs\":[{\"results\":[{\"ruleId\":1,\"message\":{\"text\":\"m\"}}]}]}",
       prefix + "runs[0].results[0].ruleId: invalid type: integer `1`, expected a string at line 1 column 32"},
      {"{\n  \"runs\": [\n    {\"results\": [\n      {\"ruleId\": \"r\", \"message\": {\"text\": 7}}\n    ]}\n  ]\n}\n",
       prefix + "runs[0].results[0].message.text: invalid type: integer `7`, expected a string at line 4 column 43"},
      {"{\"runs\":[]} x", prefix + "syntax error while parsing value - invalid literal; last read: '\"runs\":[]} x'; "
                                   "expected end of input at line 1 column 13"},
  };
  for (const Case& c : cases) {
    const auto runs = judged::parse_judged_sarif(c.text);
    // Success and failure are folded into one string, so a row that is read when it should be
    // refused fails with the run count in view.
    const std::string got = runs ? "runs " + std::to_string(runs->size()) : runs.error().display();
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

TEST(JudgedSarif, DecodesPercentSequencesOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"src/a%20b.py", "src/a b.py"}, {"%zz%4", "%zz%4"},         {"%c3%A9.py", "\xC3\xA9.py"}, {"a%2", "a%2"},
      {"%FF.py", "\xEF\xBF\xBD.py"},  {"file:///x", "file:///x"},
  };
  for (const auto& [uri, path] : cases) EXPECT_EQ(judged::decode_uri(uri), path) << uri;
}

// The test catalog with a project catalog "judge": design-review (JUREV001, active) and
// late-review (JUREV002, inactive), both answered by a judge.
zarvek_catalog::Catalog judged_catalog() {
  using namespace zarvek_catalog;
  // A copy local to this function, so the judge's rules do not reach other users of the test
  // catalog.
  Catalog catalog = config_tests::test_catalog();
  LoadedCatalog judge;
  judge.families = {{"review", "REV", "d", "JU", "judge", std::nullopt}};
  Rule design = config_tests::rule("design-review", "JUREV001", Status::Stable, true);
  // This kind of implementation is what lets judged_findings accept the rule; file-size has none
  // and is left out.
  design.implementations = {config_tests::implementation(ImplementationKind::Judgment, {"*"})};
  Rule late = config_tests::rule("late-review", "JUREV002", Status::Stable, false);
  // Copied from design, so this has to come before design is moved into the judge catalog below.
  late.implementations = design.implementations;
  judge.rules.push_back({"", std::move(design)});
  judge.rules.push_back({"", std::move(late)});
  merge_loaded_catalog(catalog, std::move(judge));
  return catalog;
}

// Builds one SARIF result. Without a uri it has no location and stands for a finding on the change
// as a whole; a region given without a uri is dropped.
judged::SarifResult result(std::string rule, std::optional<std::string> uri = std::nullopt,
                           std::optional<judged::Region> region = std::nullopt) {
  judged::SarifResult made{std::move(rule), {"msg"}, {}};
  // The nested braces are the location, its physical location and the artifact that holds the uri.
  // The region sits beside the artifact and may be empty, which makes the finding a file-level
  // one.
  if (uri) made.locations.push_back({{{*uri}, region}});
  return made;
}

// "path:line:column-end_line:end_column rule severity", with "(file)" for a file-level one.
std::vector<std::string> summary(const std::vector<Diagnostic>& findings) {
  std::vector<std::string> out;
  for (const Diagnostic& d : findings) {
    out.push_back(d.path + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + "-" +
                  std::to_string(d.end_line) + ":" + std::to_string(d.end_column) + " " + d.rule + " " +
                  std::string(zarvek_core::severity_name(d.severity)) + (d.file_level ? " (file)" : ""));
    // Checked here for every finding of every row: a judge gives lines and columns but no byte
    // offsets, so both offsets stay zero, and the message is the one result() puts in.
    EXPECT_EQ(d.start, 0u);
    EXPECT_EQ(d.end, 0u);
    EXPECT_EQ(d.message, "msg");
  }
  return out;
}

TEST(JudgedFindings, MakesFindingsOfJudgmentRulesOnly) {
  test_support::TempTree tree;
  tree.file("ok.py", "# zarvek: ignore-file[design-review] -- reviewed by hand\n");
  tree.file("line.py", "# zarvek: ignore[design-review]\n");
  tree.file("noqa.py", "x = 1\ny = 2  # zarvek: ignore[JUREV001]\n");
  tree.file("a b.py", "\n");
  // Opening a pipe for reading waits for a writer, and /dev/zero has no end, so looking for
  // suppression comments in either would hang the test. zero.py is a link, which shows that the
  // kind of its target counts.
  ASSERT_EQ(::mkfifo((tree.root() / "pipe.py").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", tree.root() / "zero.py");
  // Declared after the tree and therefore destroyed before it.
  test_support::WorkingFolder here(tree.root());

  struct Case {
    std::string name;
    std::string toml;
    std::vector<judged::SarifResult> results;
    std::vector<std::string> expected;
    // Rule ids that are not judgment rules, spelled as the judge wrote them.
    std::vector<std::string> left_out = {};
    // Paths in sorted order, each named once: pipe.py has two findings in the last row but one
    // entry here.
    std::vector<std::string> not_regular = {};
  };
  // Only the start line is given, so columns become 1 and the end falls on the start: 12:1-12:1.
  const judged::Region line12{12, std::nullopt, std::nullopt, std::nullopt};
  // In the order start line, start column, end line, end column, hence 2:3-4:5.
  const judged::Region full{2, 3, 4, 5};
  const std::vector<Case> cases = {
      {"nothing", "", {}, {}},
      {"a code names the rule; the severity is the configuration's",
       "[rules.design-review]\nseverity = \"warning\"",
       {result("JUREV001", "x.py", full)},
       {"x.py:2:3-4:5 design-review warning"}},
      {"other rules are left out with their ids as written",
       "",
       {result("file-size", "x.py"), result("nope"), result("design-review")},
       {":1:1-1:1 design-review error (file)"},
       {"file-size", "nope"}},
      {"a change finding of an inactive rule is dropped silently", "", {result("late-review")}, {}},
      {"a change finding of a rule activated by the configuration stays",
       "extend-select = [\"late-review\"]",
       {result("late-review")},
       {":1:1-1:1 late-review error (file)"}},
      {"a region with only its start line",
       "",
       {result("design-review", "x.py", line12)},
       {"x.py:12:1-12:1 design-review error"}},
      {"ignore-file drops a file-level finding, a line comment on line 1 does not",
       "",
       {result("design-review", "ok.py"), result("design-review", "line.py")},
       {"line.py:1:1-1:1 design-review error (file)"}},
      {"a line comment drops the finding of its line",
       "",
       {result("design-review", "noqa.py", judged::Region{2, 1, 2, 4}),
        result("design-review", "noqa.py", judged::Region{1, 1, 1, 4})},
       {"noqa.py:1:1-1:4 design-review error"}},
      {"uris are decoded; change findings come first, located ones sorted",
       "",
       {result("design-review", "b.py"), result("design-review", "a%20b.py"), result("JUREV001")},
       {":1:1-1:1 design-review error (file)", "a b.py:1:1-1:1 design-review error (file)",
        "b.py:1:1-1:1 design-review error (file)"}},
      {"a path the configuration takes from the rule is dropped",
       "[[overrides]]\nfiles = [\"gen/\"]\nignore = [\"design-review\"]",
       {result("design-review", "gen/x.py"), result("design-review", "src/x.py")},
       {"src/x.py:1:1-1:1 design-review error (file)"}},
      {"located findings of an inactive rule are dropped", "", {result("late-review", "x.py")}, {}},
      {"a pipe and a device lose their findings; a file that does not exist keeps its own",
       "",
       {result("design-review", "zero.py"), result("design-review", "x.py"), result("design-review", "pipe.py"),
        result("design-review", "pipe.py", line12)},
       {"x.py:1:1-1:1 design-review error (file)"},
       {},
       {"pipe.py", "zero.py"}},
  };
  const zarvek_catalog::Catalog catalog = judged_catalog();
  for (const Case& c : cases) {
    auto rules = zarvek_config::resolve_rules(config_tests::config_of(c.toml), catalog);
    ASSERT_TRUE(rules.has_value()) << c.name << "\n" << rules.error().display();
    // A new context for each row, so nothing recorded about suppressions in one row reaches the
    // next.
    zarvek_core::SuppressionContext suppressions = zarvek_core::new_suppression_context();
    // Ties the code to the id, so that ignore[JUREV001] in noqa.py silences a finding reported as
    // design-review.
    zarvek_core::add_suppressible_rule(suppressions, "design-review", {"JUREV001"});
    const JudgedFindings judged = judged_findings({judged::Run{c.results}}, *rules, PathFrame{}, suppressions);
    EXPECT_EQ(summary(judged.findings), c.expected) << c.name;
    EXPECT_EQ(judged.not_judgment_rules, c.left_out) << c.name;
    EXPECT_EQ(judged.not_regular_files, c.not_regular) << c.name;
  }
}

TEST(JudgedFindings, ReportsTheFileAndItsExitCode) {
  test_support::TempTree tree;
  // The level "note" has no effect: the finding is printed as an error, the severity of its rule.
  // The second result names a rule that no judge answers and ends up as a line on standard error.
  tree.file("judged.sarif",
            "{\"runs\":[{\"results\":[{\"ruleId\":\"design-review\",\"level\":\"note\",\"message\":{\"text\":\"why\"},"
            "\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":\"src/a.py\"},\"region\":{"
            "\"startLine\":3}}}]},{\"ruleId\":\"file-size\",\"message\":{\"text\":\"x\"}}]}]}");
  tree.file("bad.sarif", "{\"runs\":{}}");
  test_support::WorkingFolder here(tree.root());
  auto rules = zarvek_config::resolve_rules(config_tests::config_of(""), judged_catalog());
  ASSERT_TRUE(rules.has_value());
  LintSession session;
  // The resolved rules are moved into the session, so the local must not be read after this.
  session.rules = std::make_shared<const zarvek_config::ResolvedRules>(std::move(*rules));
  LintArgs args;
  args.output_format = zarvek_project::OutputFormat::Json;

  // The two streams are captured apart because the JSON document has to be alone on standard
  // output, with the notice about file-size on standard error.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  auto code = report_judged_findings("judged.sarif", args, session);
  // Both captures are ended before the first assertion, so a failure leaves no stream captured.
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(code.has_value()) << code.error().display();
  // One error finding remains, which makes the exit code 1.
  EXPECT_EQ(*code, 1);
  EXPECT_EQ(err, "zarvek: `file-size` is not a judgment rule of the catalog: its finding is left out\n");
  EXPECT_EQ(out,
            "{\"schema_version\":1,\"diagnostics\":[{\"rule\":\"design-review\",\"code\":\"JUREV001\",\"severity\":"
            "\"error\",\"path\":\"src/a.py\",\"range\":{\"start\":{\"offset\":0,\"line\":3,\"column\":1},\"end\":{"
            "\"offset\":0,\"line\":3,\"column\":1}},\"message\":\"why\"}],\"errors\":[]}\n");

  // The findings are the same as before; only the exit code changes.
  args.exit_zero = true;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  code = report_judged_findings("judged.sarif", args, session);
  // The text is not needed, but the capture has to end before the next one can start.
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0);

  // exit_zero is still set here, and yet both calls fail: it covers findings, not input that
  // cannot be read or parsed.
  const std::pair<std::string, std::string> failures[] = {
      {"missing.sarif", "cannot read `missing.sarif`: No such file or directory"},
      {"bad.sarif",
       "the judged findings are not SARIF: runs: invalid type: map, expected a sequence at line 1 column 10"},
  };
  for (const auto& [path, message] : failures) {
    testing::internal::CaptureStdout();
    const auto failed = report_judged_findings(path, args, session);
    // A failed run prints no part of a document, so a consumer of standard output sees nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().display(), message);
  }
}

}  // namespace

// The lint engine: which checks run on a path, the order of a file's native and structural
// findings, path rules on binary files, editor buffers and timings.
#include "zarvek-core/lint_engine.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "norvel-core/parse_work.hpp"
#include "support/norvel_rule_specs.hpp"
#include "support/runaway_sources.hpp"
#include "zarvek-norvel/rule_set.hpp"

namespace {

using namespace zarvek_core;
using zarvek_catalog::Needs;

// A rule that reports one finding of its id at `start`, with the text's length in the message.
class FakeRule final : public NativeRule {
 public:
  FakeRule(std::string id, Needs needs, std::uint64_t start = 0) : id_(std::move(id)), needs_(needs), start_(start) {}
  std::string_view id() const override { return id_; }
  Needs needs() const override { return needs_; }
  void check(const Document& document, std::string_view, std::vector<Diagnostic>& findings) const override {
    Diagnostic d = file_level_diagnostic(std::string(document.path()), id_, DiagnosticSeverity::Error,
                                         std::to_string(document.bytes().size()));
    d.start = start_;
    findings.push_back(std::move(d));
  }

 private:
  std::string id_;
  Needs needs_;
  std::uint64_t start_;
};

LintEngine engine_of(std::vector<std::tuple<std::string, Needs, std::uint64_t>> rules) {
  LintEngine engine;
  for (auto& [id, needs, start] : rules) engine.native_rules.push_back(std::make_unique<FakeRule>(id, needs, start));
  return engine;
}

std::vector<std::string> ids(const std::vector<Diagnostic>& findings) {
  std::vector<std::string> out;
  for (const auto& d : findings) out.push_back(d.rule + "@" + std::to_string(d.start));
  return out;
}

TEST(RuleSelection, Table) {
  struct Case {
    const char* name;
    std::vector<std::tuple<std::string, Needs, std::uint64_t>> rules;
    std::function<std::vector<std::size_t>(std::string_view)> rules_of_path;
    std::function<bool(std::string_view)> has_extension_rules;
    std::optional<RuleSelection> selection;
  };
  const auto none_apply = [](std::string_view) { return std::vector<std::size_t>{}; };
  const auto second_then_first = [](std::string_view) { return std::vector<std::size_t>{1, 0}; };
  const auto yes = [](std::string_view) { return true; };
  const auto no = [](std::string_view) { return false; };
  const Case cases[] = {
      {"no rules at all", {}, nullptr, nullptr, std::nullopt},
      {"no rule applies, no extension rule", {{"a", Needs::Path, 0}}, none_apply, no, std::nullopt},
      {"every rule applies when the callback is absent",
       {{"a", Needs::Path, 0}, {"b", Needs::Path, 0}},
       nullptr,
       nullptr,
       RuleSelection{{0, 1}, false, false}},
      {"the callback's order is kept",
       {{"a", Needs::Path, 0}, {"b", Needs::Bytes, 0}},
       second_then_first,
       nullptr,
       RuleSelection{{1, 0}, false, true}},
      {"a bytes rule reads the text", {{"a", Needs::Bytes, 0}}, nullptr, nullptr, RuleSelection{{0}, false, true}},
      {"a syntax rule reads the text", {{"a", Needs::Syntax, 0}}, nullptr, nullptr, RuleSelection{{0}, false, true}},
      {"extension rules alone select and read",
       {{"a", Needs::Path, 0}},
       none_apply,
       yes,
       RuleSelection{{}, false, true}},
      {"extension rules read for path rules too",
       {{"a", Needs::Path, 0}},
       nullptr,
       yes,
       RuleSelection{{0}, false, true}},
  };
  for (const auto& c : cases) {
    LintEngine engine = engine_of(c.rules);
    engine.rules_of_path = c.rules_of_path;
    engine.has_extension_rules = c.has_extension_rules;
    EXPECT_EQ(rule_selection_for_path(engine, "src/a.txt"), c.selection) << c.name;
  }
}

TEST(LintDocument, NativeFindingsSortedByStartThenRule) {
  const LintEngine engine =
      engine_of({{"zeta", Needs::Bytes, 0}, {"late", Needs::Path, 5}, {"alpha", Needs::Bytes, 0}});
  const auto document = Document::from_bytes("a.py", "text");
  const auto findings = lint_document(engine, document, RuleSelection{{0, 1, 2}, false, true});
  EXPECT_EQ(ids(findings), (std::vector<std::string>{"alpha@0", "zeta@0", "late@5"}));
  // only the selected rules run, whatever the engine holds
  EXPECT_EQ(ids(lint_document(engine, document, RuleSelection{{1}, false, true})),
            (std::vector<std::string>{"late@5"}));
}

TEST(LintDocument, SyntaxRulesNeedText) {
  const LintEngine engine = engine_of({{"syntax", Needs::Syntax, 0}, {"size", Needs::Bytes, 0}});
  const RuleSelection both{{0, 1}, false, true};
  const auto not_utf8 = Document::from_bytes("a.py", "\xFF\xFE");
  EXPECT_EQ(ids(lint_document(engine, not_utf8, both)), (std::vector<std::string>{"size@0"}));
  const auto utf8 = Document::from_bytes("a.py", "ok");
  EXPECT_EQ(ids(lint_document(engine, utf8, both)), (std::vector<std::string>{"size@0", "syntax@0"}));
  EXPECT_EQ(lint_bytes(engine, "a.py", "ok", both), lint_document(engine, utf8, both));
}

TEST(RunPathRules, OnlyPathRulesOnAnEmptyDocument) {
  const LintEngine engine =
      engine_of({{"size", Needs::Bytes, 0}, {"utils", Needs::Path, 0}, {"tree", Needs::Syntax, 0}});
  const auto findings = run_path_rules(engine, "bin/utils.py", RuleSelection{{0, 1, 2}, false, true});
  ASSERT_EQ(ids(findings), (std::vector<std::string>{"utils@0"}));
  EXPECT_EQ(findings[0].path, "bin/utils.py");
  EXPECT_EQ(findings[0].message, "0");  // the document holds no bytes
}

TEST(LintBuffer, SelectsByPath) {
  LintEngine engine = engine_of({{"size", Needs::Bytes, 0}});
  const auto text = *platform::Utf8View::validate("abc");
  EXPECT_EQ(ids(lint_buffer(engine, "a.py", text)), (std::vector<std::string>{"size@0"}));
  EXPECT_EQ(lint_buffer(engine, "a.py", text)[0].message, "3");
  engine.rules_of_path = [](std::string_view) { return std::vector<std::size_t>{}; };
  EXPECT_TRUE(lint_buffer(engine, "a.py", text).empty());
}

TEST(Timings, RowsPerNativeRuleThenSuppressions) {
  LintEngine engine = engine_of({{"a", Needs::Bytes, 0}, {"b", Needs::Path, 0}, {"c", Needs::Bytes, 0}});
  EXPECT_TRUE(engine_timings(engine).empty());
  enable_timings(engine);
  const auto document = Document::from_bytes("f", "x");
  lint_document(engine, document, RuleSelection{{0, 2}, false, true});
  lint_document(engine, document, RuleSelection{{0}, false, true});
  run_path_rules(engine, "f", RuleSelection{{1}, false, false});  // path rules on binary files are not timed
  const auto rows = engine_timings(engine);
  ASSERT_EQ(rows.size(), 4u);
  const std::pair<const char*, std::uint64_t> expected[] = {{"a", 2}, {"b", 0}, {"c", 1}, {"suppression-comments", 0}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].name, expected[i].first);
    EXPECT_EQ(rows[i].files, expected[i].second) << rows[i].name;
    EXPECT_EQ(rows[i].kind, i < 3 ? TimingKind::Native : TimingKind::Suppressions);
  }
  EXPECT_EQ(timing_kind_name(TimingKind::Syntax), "syntax");
}

TEST(RuleRanOnFile, SelectedNativeRulesOnly) {
  const LintEngine engine = engine_of({{"a", Needs::Path, 0}, {"b", Needs::Path, 0}});
  const RuleSelection selection{{1}, false, false};
  EXPECT_TRUE(rule_ran_on_file(engine, selection, "x.py", "b"));
  EXPECT_FALSE(rule_ran_on_file(engine, selection, "x.py", "a"));
  EXPECT_FALSE(rule_ran_on_file(engine, selection, "x.py", "unknown"));
  EXPECT_EQ(every_rule_ran("unknown"), zarvek_core::RuleRun::Ran);
}

}  // namespace

namespace {

// A context that knows the rules "a" and "b" and reports both kinds of suppression problems.
SuppressionContext reporting_context() {
  SuppressionContext context = new_suppression_context();
  add_suppressible_rule(context, "a", {});
  add_suppressible_rule(context, "b", {});
  context.unused_severity = DiagnosticSeverity::Warning;
  context.invalid_severity = DiagnosticSeverity::Error;
  return context;
}

// The same context, with both reports off unless `reports`.
SuppressionContext suppression_context(bool reports) {
  SuppressionContext context = reporting_context();
  if (!reports) {
    context.unused_severity.reset();
    context.invalid_severity.reset();
  }
  return context;
}

TEST(RuleSelection, SuppressionCommentsNeedTheText) {
  struct Case {
    const char* name;
    std::vector<std::tuple<std::string, Needs, std::uint64_t>> rules;
    bool reports;
    const char* path;
    std::optional<RuleSelection> selection;
  };
  const Case cases[] = {
      {"a path rule reads a file that can hold comments",
       {{"a", Needs::Path, 0}},
       false,
       "x.py",
       RuleSelection{{0}, false, true}},
      {"and not one that cannot", {{"a", Needs::Path, 0}}, false, "x.txt", RuleSelection{{0}, false, false}},
      {"no rule, reports on: a commented file is scanned for stale comments",
       {},
       true,
       "x.ts",
       RuleSelection{{}, false, true}},
      {"no rule, reports on, no comment style", {}, true, "x.txt", std::nullopt},
      {"no rule, reports off", {}, false, "x.py", std::nullopt},
  };
  for (const auto& c : cases) {
    LintEngine engine = engine_of(c.rules);
    set_suppressions(engine, suppression_context(c.reports));
    EXPECT_EQ(rule_selection_for_path(engine, c.path), c.selection) << c.name;
  }
}

TEST(LintDocument, SuppressionCommentsFilterAndReportLast) {
  LintEngine engine = engine_of({{"a", Needs::Bytes, 0}, {"b", Needs::Bytes, 4}});
  set_suppressions(engine, reporting_context());
  enable_timings(engine);
  // "a" is silenced for the file; the line comment that names it silences nothing and is
  // reported, after the native findings.
  const auto document = Document::from_bytes("m.py", "x = 1  # zarvek: ignore[a]\n# zarvek: ignore-file[a]\n");
  const auto findings = lint_document(engine, document, RuleSelection{{0, 1}, false, true});
  EXPECT_EQ(ids(findings), (std::vector<std::string>{"b@4", "unused-suppression@9"}));
  EXPECT_EQ(findings[1].message, "Unused suppression (unused: `a`)");
  // a file that is not UTF-8 is not scanned, and its time is not counted
  const auto binary = Document::from_bytes("m.py", "\xFF# zarvek: ignore-file[a]");
  EXPECT_EQ(ids(lint_document(engine, binary, RuleSelection{{0}, false, true})), (std::vector<std::string>{"a@0"}));
  EXPECT_EQ(engine_timings(engine).back().files, 1u);
}

}  // namespace

namespace {

using norvel_language::SupportLang;
using zarvek_norvel::testing::RuleSpec;

// An engine whose structural rules are `specs`; a spec that does not build fails the test.
void add_structural_rules(LintEngine& engine, const std::vector<RuleSpec>& specs) {
  std::vector<zarvek_norvel::CompiledNorvelRule> rules;
  for (const RuleSpec& spec : specs) {
    auto rule = zarvek_norvel::testing::compile_rule_spec(spec);
    if (!rule) {
      ADD_FAILURE() << rule.error();
      continue;
    }
    rules.push_back(std::move(*rule));
  }
  engine.rule_set = std::make_unique<zarvek_norvel::NorvelRuleSet>(
      zarvek_norvel::build_norvel_rule_set(std::move(rules), zarvek_norvel::ScanSwitches{}));
}

const RuleSpec kPythonEval{SupportLang::Python, "no-eval", R"j({"pattern": "eval($A)"})j", "eval of $A"};

TEST(RuleSelection, StructuralLanguageGroups) {
  struct Case {
    const char* name;
    std::vector<std::tuple<std::string, Needs, std::uint64_t>> natives;
    bool reports;  // the suppression context reports unused and invalid suppressions
    const char* path;
    std::optional<RuleSelection> selection;
  };
  const Case cases[] = {
      {"a Python file with no native rule is scanned", {}, false, "src/a.py", RuleSelection{{}, true, true}},
      {"with its native rules", {{"a", Needs::Path, 0}}, false, "a.pyi", RuleSelection{{0}, true, true}},
      {"a language without rules is not", {}, false, "a.js", std::nullopt},
      {"nor one without a grammar", {}, false, "a.rb", std::nullopt},
      {"nor a path without a language", {}, false, "Makefile", std::nullopt},
      {"a path rule elsewhere needs no text",
       {{"a", Needs::Path, 0}},
       false,
       "a.txt",
       RuleSelection{{0}, false, false}},
      // structural rules in the set end the suppressions-only case: a stale comment in a file
      // that no rule reads is not looked for
      {"no suppressions-only selection beside structural rules", {}, true, "a.ts", std::nullopt},
  };
  for (const auto& c : cases) {
    LintEngine engine = engine_of(c.natives);
    add_structural_rules(engine, {kPythonEval});
    set_suppressions(engine, suppression_context(c.reports));
    EXPECT_EQ(rule_selection_for_path(engine, c.path), c.selection) << c.name;
  }
}

TEST(LintDocument, NativeAndStructuralFindingsInOneOrder) {
  struct Case {
    const char* name;
    std::vector<std::tuple<std::string, Needs, std::uint64_t>> natives;
    const char* text;
    std::vector<std::string> expected;  // rule@start
  };
  const Case cases[] = {
      {"at one offset the rule id decides: the structural rule first",
       {{"z-native", Needs::Bytes, 0}},
       "eval(x)\n",
       {"no-eval@0", "z-native@0"}},
      {"at one offset the rule id decides: the native rule first",
       {{"a-native", Needs::Bytes, 0}},
       "eval(x)\n",
       {"a-native@0", "no-eval@0"}},
      {"a later structural finding comes after every native one",
       {{"z-native", Needs::Bytes, 0}, {"a-native", Needs::Path, 0}},
       "x = 1\neval(y)\n",
       {"a-native@0", "z-native@0", "no-eval@6"}},
      {"findings in walk order", {}, "eval(a)\neval(eval(b))\n", {"no-eval@0", "no-eval@8", "no-eval@13"}},
  };
  for (const auto& c : cases) {
    LintEngine engine = engine_of(c.natives);
    add_structural_rules(engine, {kPythonEval});
    std::vector<std::size_t> all(c.natives.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    const auto document = Document::from_bytes("m.py", c.text);
    EXPECT_EQ(ids(lint_document(engine, document, RuleSelection{all, true, true})), c.expected) << c.name;
  }
}

TEST(LintDocument, StructuralFindingFields) {
  LintEngine engine;
  add_structural_rules(engine, {kPythonEval, RuleSpec{.language = SupportLang::Python,
                                                      .id = "no-exec",
                                                      .rule = R"j({"pattern": "exec($A)"})j",
                                                      .message = "exec",
                                                      .severity = norvel_config::NorvelSeverity::Error}});
  // "é" is two bytes and one character: columns count characters
  const auto document = Document::from_bytes("pkg/m.py", "s = 'é'; x = eval(s)\r\nexec(1)\n");
  const auto findings = lint_document(engine, document, RuleSelection{{}, true, true});
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[0], (Diagnostic{.path = "pkg/m.py",
                                     .rule = "no-eval",
                                     .severity = DiagnosticSeverity::Warning,
                                     .start = 14,
                                     .end = 21,
                                     .line = 1,
                                     .column = 14,
                                     .end_line = 1,
                                     .end_column = 21,
                                     .file_level = false,
                                     .message = "eval of s"}));
  EXPECT_EQ(findings[1].rule, "no-exec");
  EXPECT_EQ(findings[1].severity, DiagnosticSeverity::Error);
  EXPECT_EQ(findings[1].line, 2u);
  // without the language group, or without text, the structural rules do not run
  EXPECT_TRUE(lint_document(engine, document, RuleSelection{{}, false, true}).empty());
  const auto not_utf8 = Document::from_bytes("pkg/m.py", "eval(x) # \xFF\n");
  EXPECT_TRUE(lint_document(engine, not_utf8, RuleSelection{{}, true, true}).empty());
}

TEST(Timings, StructuralRowsBetweenNativeAndSuppressionRows) {
  LintEngine engine = engine_of({{"a", Needs::Bytes, 0}});
  add_structural_rules(engine, {kPythonEval, RuleSpec{SupportLang::Python, "no-exec", R"j({"pattern": "exec($A)"})j"}});
  set_suppressions(engine, reporting_context());
  enable_timings(engine);
  const auto document = Document::from_bytes("m.py", "eval(x)\n");
  lint_document(engine, document, RuleSelection{{0}, true, true});
  const auto rows = engine_timings(engine);
  std::vector<std::string> seen;
  for (const auto& row : rows) {
    seen.push_back(row.name + " " + std::string(timing_kind_name(row.kind)) + " " + std::to_string(row.files));
  }
  // the prefilter leaves only "no-eval" enabled on this file
  EXPECT_EQ(seen, (std::vector<std::string>{"a native 1", "no-eval syntax 1", "no-exec syntax 0",
                                            "suppression-comments suppressions 1"}));
}

TEST(RuleRanOnFile, StructuralRulesOfTheScannedLanguageThatTheirGlobsLetIn) {
  LintEngine engine = engine_of({{"a", Needs::Path, 0}});
  add_structural_rules(engine, {kPythonEval,
                                RuleSpec{.language = SupportLang::Python,
                                         .id = "no-exec",
                                         .rule = R"j({"pattern": "exec($A)"})j",
                                         .ignores = R"j(["gen/**"])j"},
                                RuleSpec{.language = SupportLang::Python,
                                         .id = "quiet",
                                         .rule = R"j({"pattern": "exec($A)"})j",
                                         .severity = norvel_config::NorvelSeverity::Off},
                                RuleSpec{SupportLang::TypeScript, "ts-only", R"j({"pattern": "eval($A)"})j"}});
  struct Case {
    const char* path;
    bool scanned;  // the selection has the structural scan
    const char* id;
    bool ran;
  };
  const Case cases[] = {
      {"x.py", true, "no-eval", true},      {"x.py", true, "a", true},
      {"x.py", false, "no-eval", false},    {"x.py", true, "no-exec", true},
      {"gen/x.py", true, "no-exec", false}, {"x.py", true, "quiet", false},
      {"x.py", true, "ts-only", false},     {"x.py", true, "unknown", false},
  };
  for (const auto& c : cases) {
    const RuleSelection selection{{0}, c.scanned, true};
    EXPECT_EQ(rule_ran_on_file(engine, selection, c.path, c.id), c.ran) << c.path << " " << c.id;
  }

  // so a stale suppression of a structural rule that ran is unused, one of a rule that did not
  // run is aimed at a rule that is not enabled
  SuppressionContext context = reporting_context();
  add_suppressible_rule(context, "no-eval", {});
  add_suppressible_rule(context, "ts-only", {});
  set_suppressions(engine, std::move(context));
  const auto document = Document::from_bytes("m.py", "x = 1  # zarvek: ignore[no-eval, ts-only]\n");
  const auto findings = lint_document(engine, document, RuleSelection{{}, true, true});
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].message, "Unused suppression (unused: `no-eval`; non-enabled: `ts-only`)");
}

// A file whose parse was stopped, past its budget or where a scanner state could not be kept:
// one run issue of kind parse names it and says which, its native rules and suppression comments
// still apply, and a directive naming a structural rule that was to run is not reported (whether
// it would silence a finding is not known), while one naming a native rule still is. The issue
// goes where the caller asks, else to the engine's log.
TEST(LintDocument, AStoppedParseIsARunIssueAndLeavesTheOtherChecks) {
  // the text of a call enables the structural rule, though no call is there to match
  const std::string enabling = "w = 'eval(x)'\n";
  const std::string directives = "y = 2  # zarvek: ignore[a]\nz = 3  # zarvek: ignore[no-eval]\n";
  const auto unused = [](const std::string& text, const char* directive) {
    return "unused-suppression@" + std::to_string(text.find(directive));
  };
  // indentation 600 levels deep, more than the Python scanner's state can hold (two bytes a
  // level), around the text that enables the rule, so that no region parse can leave it out
  std::string too_deep;
  for (std::size_t i = 0; i < 600; ++i) too_deep += std::string(i, ' ') + "if x:\n";
  too_deep += std::string(600, ' ') + enabling;
  struct Case {
    const char* name;
    std::string text;
    const char* issue;  // none when the file is parsed
  };
  const Case cases[] = {
      {"past its budget", test_support::runaway_python(30000) + enabling + directives,
       "parse `pkg/m.py`: stopped after more work than a file of its size is allowed (a syntax error such as an "
       "unclosed string or template near its top can cause this); its structural rules were not matched"},
      {"a scanner state lost", too_deep + directives,
       "parse `pkg/m.py`: stopped: the grammar's scanner cannot keep the state that this file needs (elements, "
       "templates or levels nested too deep, a heredoc delimiter or element name too long, or a YAML plain scalar "
       "over 65,534 lines or run of blank lines over 65,533, half as many where lines end in CR LF); its structural "
       "rules were not matched"},
      {"parsed", test_support::runaway_python_twin(30000) + enabling + directives, nullptr},
  };
  for (const Case& c : cases) {
    LintEngine engine = engine_of({{"a", Needs::Bytes, 0}});
    add_structural_rules(engine, {kPythonEval});
    SuppressionContext context = reporting_context();
    add_suppressible_rule(context, "no-eval", {});
    set_suppressions(engine, std::move(context));
    engine.scan_issues = std::make_unique<ScanIssueLog>();
    const auto document = Document::from_bytes("pkg/m.py", c.text);
    const RuleSelection selection{{0}, true, true};
    std::vector<RunIssue> issues;
    const auto findings = lint_document(engine, document, selection, nullptr, &issues);
    std::vector<std::string> expected = {"a@0", unused(c.text, "zarvek: ignore[a]")};
    if (c.issue == nullptr) expected.push_back(unused(c.text, "zarvek: ignore[no-eval]"));
    EXPECT_EQ(ids(findings), expected) << c.name;
    EXPECT_TRUE(engine.scan_issues->take().empty()) << c.name << ": the caller took the issues";
    if (c.issue == nullptr) {
      EXPECT_TRUE(issues.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(issues.size(), 1u) << c.name;
    EXPECT_EQ(issues[0].display(), c.issue) << c.name;
    (void)lint_document(engine, document, selection);
    EXPECT_EQ(engine.scan_issues->take(), issues) << c.name << ": without a list of its own, in the engine's log";
  }
}

// Matches that stop are told once per rule and reason, at the first place, in the order the
// rules first stopped, with the count of the other places, however they interleave.
TEST(LintDocument, StoppedMatchesAreToldOncePerRuleWithTheirCount) {
  // an array that holds an array holding a name: the utility comes back to itself there
  const std::string utils =
      R"j({"a": {"any": [{"kind": "number"}, {"all": [{"kind": "array"}, {"has": {"matches": "a"}}]},
                         {"all": [{"kind": "identifier"}, {"inside": {"matches": "a"}}]}]}})j";
  const auto circle = [&](const char* id) {
    return RuleSpec{SupportLang::JavaScript,
                    id,
                    R"j({"kind": "array", "matches": "a"})j",
                    "an array",
                    norvel_config::NorvelSeverity::Warning,
                    std::nullopt,
                    std::nullopt,
                    std::nullopt,
                    utils};
  };
  LintEngine engine;
  add_structural_rules(engine, {circle("first"), circle("second")});
  const std::string text = "b = [[y]];\nc = [2];\nd = [[z]];\n";
  const auto document = Document::from_bytes("a.js", text);
  std::vector<RunIssue> issues;
  const auto findings = lint_document(engine, document, RuleSelection{{}, true, true}, nullptr, &issues);
  EXPECT_EQ(ids(findings), (std::vector<std::string>{"first@15", "second@15"}));
  std::vector<std::string> told;
  for (const RunIssue& issue : issues) told.push_back(issue.message.substr(0, issue.message.find(": its")));
  EXPECT_EQ(told, (std::vector<std::string>{"rule `first` was not matched at 1:5 and 3 more places",
                                            "rule `second` was not matched at 1:5 and 3 more places"}));
}

// A file whose parse the system refuses memory, whichever of its requests is refused first,
// gets the parse run issue that says so and keeps its native findings, as a file past its
// budget does; the run is not ended, and the next file is linted in full.
TEST(LintDocument, AParseRefusedMemoryIsARunIssueAndTheNextFileIsLinted) {
  LintEngine engine = engine_of({{"a", Needs::Bytes, 0}});
  add_structural_rules(engine, {kPythonEval});
  const std::string text = "import os\n\ndef f(x):\n    return eval(x)\n";
  const auto refused = Document::from_bytes("pkg/m.py", text);
  const auto next = Document::from_bytes("pkg/n.py", text);
  const RuleSelection selection{{0}, true, true};
  const std::string eval_at = "no-eval@" + std::to_string(text.find("eval"));
  for (const std::uint64_t nth : {1, 2, 5, 10}) {
    norvel_core::refuse_parse_allocation_for_test(nth);
    std::vector<RunIssue> issues;
    const auto findings = lint_document(engine, refused, selection, nullptr, &issues);
    norvel_core::refuse_parse_allocation_for_test(0);
    EXPECT_EQ(ids(findings), std::vector<std::string>{"a@0"}) << nth;
    ASSERT_EQ(issues.size(), 1u) << nth;
    EXPECT_EQ(issues[0].display(),
              "parse `pkg/m.py`: stopped: the system refused the memory that its parse asked for; its structural "
              "rules were not matched")
        << nth;
    std::vector<RunIssue> next_issues;
    EXPECT_EQ(ids(lint_document(engine, next, selection, nullptr, &next_issues)),
              (std::vector<std::string>{"a@0", eval_at}))
        << nth;
    EXPECT_TRUE(next_issues.empty()) << nth;
  }
}

}  // namespace

namespace {

// A file without structural rules whose comments alone the grammar parses: where the system
// refuses that parse memory, the lexer reads the comments, the findings stand, and one run issue
// of kind parse says so (it would otherwise go unsaid that the grammar did not read them).
TEST(LintDocument, ACommentParseRefusedMemoryIsARunIssue) {
  const std::string text = "let x = 1; // zarvek: ignore-file[a]\nlet y = 2; // zarvek: ignore[b]\n";
  for (const bool refused : {false, true}) {
    LintEngine engine = engine_of({{"a", Needs::Bytes, 0}, {"b", Needs::Bytes, 4}});
    set_suppressions(engine, reporting_context());
    const auto document = Document::from_bytes("pkg/m.js", text);
    std::vector<RunIssue> issues;
    norvel_core::refuse_parse_allocation_for_test(refused ? 1 : 0);
    const auto findings = lint_document(engine, document, RuleSelection{{0, 1}, false, true}, nullptr, &issues);
    norvel_core::refuse_parse_allocation_for_test(0);
    const std::string unused_b = "unused-suppression@" + std::to_string(text.find("zarvek: ignore[b]"));
    EXPECT_EQ(ids(findings), (std::vector<std::string>{"b@4", unused_b})) << refused;
    if (!refused) {
      EXPECT_TRUE(issues.empty());
      continue;
    }
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].display(),
              "parse `pkg/m.js`: stopped: the system refused the memory that the parse of its comments asked for; "
              "its suppression comments were read without the grammar");
  }
}

}  // namespace

/*
 * Runs scans over small sources and compares the findings, the counters and the reported
 * shortfalls with exact values. Rule descriptions become a rule set through the fixture, a scan
 * takes that set with a path and a text, and the set's own counters then tell which way the scan
 * went: skipped, parsed whole or parsed in regions. Because the counters belong to the set and add
 * up over its scans, tests that check them build a fresh set for each case. Expected ranges are
 * byte offsets with an exclusive end, worked out from the generated sources, so a change to a
 * source generator shifts them.
 */
#include "zarvek-norvel/scan.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <thread>
#include <vector>

#include "rule_set_fixture.hpp"
#include "support/runaway_sources.hpp"

namespace {

using norvel_config::NorvelSeverity;
using norvel_language::SupportLang;
using zarvek_norvel::NorvelFinding;
using zarvek_norvel::ScanCounters;
using zarvek_norvel::ScanSwitches;
using zarvek_norvel::testing::rule_set;
using zarvek_norvel::testing::RuleSpec;
using zarvek_norvel::testing::scan;

// The `$A` in the message is replaced by the text it matched, so `console.log(y)` reports "log of
// y".
const RuleSpec kConsoleLog{SupportLang::JavaScript, "console-log", R"j({"pattern": "console.log($A)"})j", "log of $A"};
const RuleSpec kPrint{SupportLang::Python, "print-call", R"j({"pattern": "print($A)"})j", "print of $A"};

// A plain copy of the counters of a set, which can be compared and printed. The zero defaults let
// a table row name just the counters it expects to move.
struct Counts {
  std::uint64_t files_parsed = 0, files_skipped = 0, region_files = 0, region_fallbacks = 0, region_suspects = 0,
                subtree_skip_files = 0, bytes_parsed = 0, bytes_past_prefilter = 0;
  friend bool operator==(const Counts&, const Counts&) = default;
};

// The values are matched to the fields of Counts by position and share one type, so a swapped pair
// would still compile and only mislead the tests.
Counts counts(const ScanCounters& c) {
  return {c.files_parsed.load(),    c.files_skipped.load(),      c.region_files.load(), c.region_fallbacks.load(),
          c.region_suspects.load(), c.subtree_skip_files.load(), c.bytes_parsed.load(), c.bytes_past_prefilter.load()};
}

std::string describe(const Counts& c) {
  return fmt::format("parsed {} skipped {} regions {} fallbacks {} suspects {} skipping {} bytes {} past {}",
                     c.files_parsed, c.files_skipped, c.region_files, c.region_fallbacks, c.region_suspects,
                     c.subtree_skip_files, c.bytes_parsed, c.bytes_past_prefilter);
}

// Writes one line per finding in the order the scan gave them, so comparing the text also checks
// the order. No findings give an empty string.
std::string describe(const std::vector<NorvelFinding>& findings) {
  std::string out;
  for (const NorvelFinding& f : findings) {
    out += fmt::format("{} {} [{},{}) {}\n", f.rule_id, f.severity, f.start, f.end, f.message);
  }
  return out;
}

// Ten small functions and one that logs: a hit in one statement of one block.
std::string functions_with_one_log() {
  // Each of the ten functions takes 43 bytes, as the digits 0 to 9 are one byte wide, so `function
  // g` starts at 430. Its header (15 bytes), its first statement (13) and two spaces put the call
  // at 460, and its 14 bytes end at 474. The text is 490 bytes long.
  std::string text;
  for (int i = 0; i < 10; ++i) text += fmt::format("function f{}() {{\n  let x = {};\n  return x;\n}}\n", i, i);
  text += "function g() {\n  let y = 1;\n  console.log(y);\n  return y;\n}\n";
  return text;
}

// The same shape in Python: ten definitions of 34 bytes put `def g` at 340, and after its header
// (9), one statement (10) and four spaces the call covers 363 to 371.
std::string python_defs_with_one_print() {
  std::string text;
  for (int i = 0; i < 10; ++i) text += fmt::format("def f{}():\n    x = {}\n    return x\n\n", i, i);
  text += "def g():\n    y = 1\n    print(y)\n    return y\n";
  return text;
}

TEST(ScanFile, FindingCarriesRuleMessageSeverityAndRange) {
  const auto set = rule_set({kConsoleLog});
  const std::string text = "let a = 1;\nconsole.log(a);\n";
  // The first line is 11 bytes with its newline and the call is 14, hence 11 to 25; the semicolon
  // lies outside the match.
  EXPECT_EQ(scan(set, "src/a.js", text), (std::vector<NorvelFinding>{{"console-log", "log of a", "warning", 11, 25}}));
}

TEST(ScanFile, CountersFollowThePathTakenThroughTheScan) {
  const std::string log_text = functions_with_one_log();
  const std::string print_text = python_defs_with_one_print();
  const std::string whole_log = "console.log(1);\n";
  struct Case {
    std::string name;
    std::vector<RuleSpec> rules;
    ScanSwitches switches;
    std::string path;
    std::string text;
    // Compared in full, so a counter that a row does not name must have stayed at zero.
    Counts expected;
    std::size_t findings;
  };
  // Taken from the text rather than written out, so the byte counts follow a change of the
  // generator.
  const std::uint64_t log_size = log_text.size();
  // The rows go from the earliest way out to the latest. Without a language, a grammar or a group
  // no counter moves; a file ruled out by prefilter or globs counts as skipped; the others are
  // parsed whole and differ in whether subtrees are skipped. Two findings in the `first-statement`
  // row are the same call found by both rules. The unclosed template adds 14 bytes, and its scan
  // counts as suspect, not as a fallback.
  const std::vector<Case> cases = {
      {"no language", {kConsoleLog}, {}, "notes.txt", "console.log(1)", {}, 0},
      {"language without grammar", {kConsoleLog}, {}, "a.rb", "console.log(1)", {}, 0},
      {"language without group", {kConsoleLog}, {}, "a.py", "print(1)", {}, 0},
      {"prefilter rules the file out", {kConsoleLog}, {}, "a.js", "let a = 1;\n", {.files_skipped = 1}, 0},
      {"globs rule every rule out, prefilter off",
       {RuleSpec{.language = SupportLang::JavaScript,
                 .id = "only-src",
                 .rule = R"j({"pattern": "console.log($A)"})j",
                 .files = R"j(["src/**"])j"}},
       {.prefilter = false},
       "lib/a.js",
       whole_log,
       {.files_skipped = 1},
       0},
      {"ignores rule the file out",
       {RuleSpec{.language = SupportLang::JavaScript,
                 .id = "not-tests",
                 .rule = R"j({"pattern": "console.log($A)"})j",
                 .ignores = R"j(["*.test.js"])j"}},
       {},
       "a.test.js",
       whole_log,
       {.files_skipped = 1},
       0},
      {"prefilter off parses whole and walks fully",
       {kConsoleLog},
       {.prefilter = false},
       "a.js",
       log_text,
       {.files_parsed = 1, .bytes_parsed = log_size, .bytes_past_prefilter = log_size},
       1},
      {"regions over 80 % of the text parse whole",
       {kConsoleLog},
       {},
       "a.js",
       whole_log,
       {.files_parsed = 1,
        .subtree_skip_files = 1,
        .bytes_parsed = whole_log.size(),
        .bytes_past_prefilter = whole_log.size()},
       1},
      {"regions off still skips subtrees",
       {kConsoleLog},
       {.regions = false},
       "a.js",
       log_text,
       {.files_parsed = 1, .subtree_skip_files = 1, .bytes_parsed = log_size, .bytes_past_prefilter = log_size},
       1},
      {"a rule without usable anchors parses whole and walks fully",
       {kConsoleLog, RuleSpec{SupportLang::JavaScript, "first-statement",
                              R"j({"all": [{"pattern": "console.log($A)"}, {"nthChild": 1}]})j"}},
       {},
       "a.js",
       log_text,
       {.files_parsed = 1, .bytes_parsed = log_size, .bytes_past_prefilter = log_size},
       2},
      {"a kind-only rule is always true: whole parse",
       {kConsoleLog, RuleSpec{SupportLang::JavaScript, "debugger", R"j({"kind": "debugger_statement"})j"}},
       {},
       "a.js",
       log_text,
       {.files_parsed = 1, .bytes_parsed = log_size, .bytes_past_prefilter = log_size},
       1},
      {"an unclosed template makes the region scan suspect",
       {kConsoleLog},
       {},
       "a.js",
       log_text + "let t = `open\n",
       {.files_parsed = 1,
        .region_suspects = 1,
        .subtree_skip_files = 1,
        .bytes_parsed = log_size + 14,
        .bytes_past_prefilter = log_size + 14},
       1},
  };
  for (const Case& c : cases) {
    // A new set for each row makes its counters start at zero.
    const auto set = rule_set(c.rules, c.switches);
    const auto findings = scan(set, c.path, c.text);
    EXPECT_EQ(findings.size(), c.findings) << c.name << "\n" << describe(findings);
    // Compared as text, so that a failure prints the eight counters by name.
    EXPECT_EQ(describe(counts(set.counters())), describe(c.expected)) << c.name;
  }
}

TEST(ScanFile, RegionParseCoversOnlyTheStatementsThatHoldHits) {
  struct Case {
    RuleSpec rule;
    std::string path;
    std::string text;
    std::string finding;
  };
  // JavaScript and TypeScript share one source and so one range; Python has its own source, where
  // blocks are found by indentation instead of braces.
  const std::vector<Case> cases = {
      {kConsoleLog, "a.js", functions_with_one_log(), "console-log warning [460,474) log of y\n"},
      {RuleSpec{SupportLang::TypeScript, "console-log", R"j({"pattern": "console.log($A)"})j", "log of $A"}, "a.ts",
       functions_with_one_log(), "console-log warning [460,474) log of y\n"},
      {kPrint, "a.py", python_defs_with_one_print(), "print-call warning [363,371) print of y\n"},
  };
  for (const Case& c : cases) {
    const auto set = rule_set({c.rule});
    EXPECT_EQ(describe(scan(set, c.path, c.text)), c.finding) << c.path;
    const Counts seen = counts(set.counters());
    EXPECT_EQ(seen.region_files, 1u) << c.path << ": " << describe(seen);
    // The prefilter counts the whole file, while bytes_parsed counts just what the parser was
    // given, so the two differ only when regions are used.
    EXPECT_EQ(seen.bytes_past_prefilter, c.text.size()) << c.path;
    // the block is narrowed to its header, the logging statement and its closing line
    EXPECT_LT(5 * seen.bytes_parsed, c.text.size()) << c.path << ": " << describe(seen);
  }
}

TEST(ScanFile, FindingsOfOneNodeComeInRuleOrder) {
  // Both rules match the same node with the same range, so position cannot order them. Sorting by
  // id or by severity would put `first` ahead; the expected order is that of the list.
  const auto set = rule_set({
      RuleSpec{SupportLang::JavaScript, "second", R"j({"pattern": "console.log($A)"})j", "b at $A",
               NorvelSeverity::Info},
      RuleSpec{SupportLang::JavaScript, "first", R"j({"kind": "call_expression", "regex": "^console"})j", "a",
               NorvelSeverity::Error},
  });
  EXPECT_EQ(describe(scan(set, "a.js", "console.log(1);\n")),
            "second info [0,14) b at 1\n"
            "first error [0,14) a\n");
}

// A document switched off by its severity reports nothing, and a file where it is the only rule
// is not parsed.
TEST(ScanFile, RuleWhoseSeverityIsOffGivesNoFindings) {
  const RuleSpec off{SupportLang::JavaScript, "off", R"j({"pattern": "console.log($A)"})j", "b", NorvelSeverity::Off};
  // The rule has to be left out by its severity and not by the prefilter, so the file must count
  // as skipped with the prefilter off as well.
  for (const bool prefilter : {true, false}) {
    const auto alone = rule_set({off}, {.prefilter = prefilter, .regions = true, .subtree_skipping = true});
    EXPECT_EQ(describe(scan(alone, "a.js", "console.log(1);\n")), "") << prefilter;
    EXPECT_EQ(alone.counters().files_skipped.load(), 1u) << prefilter;
    EXPECT_EQ(alone.counters().files_parsed.load(), 0u) << prefilter;
  }
  // Both kind-only rules would match the call, but one of them is off, so a single finding remains
  // and a single rule counts as always true below.
  const auto beside = rule_set(
      {off, RuleSpec{SupportLang::JavaScript, "on", R"j({"kind": "call_expression"})j", "a"},
       RuleSpec{SupportLang::JavaScript, "off-kind", R"j({"kind": "call_expression"})j", "c", NorvelSeverity::Off}});
  EXPECT_EQ(describe(scan(beside, "a.js", "console.log(1);\n")), "on warning [0,14) a\n");
  // only the rule that runs forces whole parses
  EXPECT_EQ(zarvek_norvel::always_true_rules(beside, beside.groups.front()), 1u);
}

TEST(ScanFile, RuleWithInsideTurnsSkippingOffButKeepsFindings) {
  // With `stopBy` set to `end` the search goes on upwards past the nearest parent, which the call
  // needs because a statement and a block lie between it and the function.
  const RuleSpec inside{
      SupportLang::JavaScript, "log-in-g",
      R"j({"pattern": "console.log($A)", "inside": {"pattern": "function g() { $$$ }", "stopBy": "end"}})j"};
  const auto set = rule_set({inside});
  const std::string text = functions_with_one_log();
  EXPECT_EQ(describe(scan(set, "a.js", text)), "log-in-g warning [460,474) found\n");
  // The match depends on code around the call, here the header of `g`, and the counter shows that
  // no subtree was skipped for this file.
  EXPECT_EQ(set.counters().subtree_skip_files.load(), 0u);
}

TEST(ScanFile, ChainOfAnAnyStillGivesHitsWhenTheLiteralEnabledTheRule) {
  // enabled through the literal alone; the call sits far from it and must still be walked
  const RuleSpec either{SupportLang::JavaScript, "either",
                        R"j({"any": [{"kind": "comment", "regex": "zzz"}, {"pattern": "console.log($A)"}]})j"};
  // If the scan looked only at the hits of the literal `zzz` that enabled the rule, it would pass
  // over `function g` and lose the finding at 460.
  const auto set = rule_set({either});
  const std::string text = functions_with_one_log() + "// zzz\n";
  // the comment matches the first alternative, the call the second
  EXPECT_EQ(describe(scan(set, "a.js", text)), "either warning [460,474) found\neither warning [490,496) found\n");
}

TEST(ScanFile, TimingCountsEveryEnabledFileAndRuleOrder) {
  // Not const, unlike the sets of the other tests, because enabling the timing changes the set.
  auto set =
      rule_set({kConsoleLog, RuleSpec{SupportLang::JavaScript, "debugger", R"j({"kind": "debugger_statement"})j"}});
  EXPECT_TRUE(zarvek_norvel::rule_timings(set).empty());
  zarvek_norvel::enable_rule_timing(set);
  // Once timing is on, each rule has its entry in rule order, with zeros before the first scan.
  auto timings = zarvek_norvel::rule_timings(set);
  ASSERT_EQ(timings.size(), 2u);
  EXPECT_EQ(timings[0], (zarvek_norvel::NorvelRuleTiming{"console-log", 0, 0}));
  EXPECT_EQ(timings[1], (zarvek_norvel::NorvelRuleTiming{"debugger", 0, 0}));
  // A kind-only rule has nothing to rule it out, so it runs on both files and ends at 2, though it
  // finds nothing. The console rule runs on `b.js` alone and ends at 1.
  scan(set, "a.js", "let a = 1;\n");  // only the kind rule is enabled, and no debugger statement occurs
  scan(set, "b.js", "console.log(1);\n");
  timings = zarvek_norvel::rule_timings(set);
  EXPECT_EQ(timings[0].files, 1u);
  EXPECT_GT(timings[0].nanos, 0u);
  EXPECT_EQ(timings[1].files, 2u);
}

TEST(ScanFile, ConcurrentScansShareOneSet) {
  const auto set = rule_set({kConsoleLog, kPrint});
  const std::string js = functions_with_one_log();
  const std::string py = python_defs_with_one_print();
  std::vector<std::thread> threads;
  // Sized before the threads start and written by each thread at its own index, so the results
  // need no lock.
  std::vector<std::size_t> found(8, 0);
  for (std::size_t t = 0; t < found.size(); ++t) {
    // The index is captured by value because the loop changes it while threads run. The rest is
    // captured by reference, which holds because the threads are joined before those variables go
    // away.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) found[t] += scan(set, "a.js", js).size() + scan(set, "a.py", py).size();
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Twenty rounds with one JavaScript and one Python finding each make 40.
  for (const std::size_t n : found) EXPECT_EQ(n, 40u);
  // 8 threads, 20 rounds and 2 files make 320 scans. An update lost between threads would leave
  // the shared counters below that.
  EXPECT_EQ(set.counters().files_parsed.load(), 8u * 20 * 2);
  EXPECT_EQ(set.counters().region_files.load(), 8u * 20 * 2);
}

// A utility that reaches itself gives every finding on deep code; a match that would never end
// (it comes back to where it is already matching) is reported at its node alone, and its rule
// goes on with the rest of the file.
TEST(ScanFile, AStoppedMatchIsReportedAtItsNodeAndItsRuleGoesOn) {
  // The utility `a` calls itself on an enclosing node until it reaches the program. Every step is
  // at another node, so it ends, however deep the nesting.
  const RuleSpec nested{SupportLang::JavaScript,
                        "in-program",
                        R"j({"kind": "number", "matches": "a"})j",
                        "nested",
                        NorvelSeverity::Warning,
                        std::nullopt,
                        std::nullopt,
                        std::nullopt,
                        R"j({"a": {"any": [{"kind": "program"}, {"inside": {"matches": "a"}}]}})j"};
  // The utility `c` goes down from an array to what it holds, and from an identifier up to what
  // holds it. For `[y]` that leads from the array to `y` and back to the same array, which is
  // already being matched. For `[3]` the number ends the search with a match.
  const RuleSpec circle{SupportLang::JavaScript,
                        "circle",
                        R"j({"kind": "array", "matches": "c"})j",
                        "circle",
                        NorvelSeverity::Warning,
                        std::nullopt,
                        std::nullopt,
                        std::nullopt,
                        R"j({"c": {"any": [{"kind": "number"}, {"all": [{"kind": "array"}, {"has": {"matches": "c"}}]},
                              {"all": [{"kind": "identifier"}, {"inside": {"matches": "c"}}]}]}})j"};
  const auto set = rule_set({nested, circle});
  // The circular `[y]` stands between two parts that do match, so findings after it show that the
  // rule went on. It starts at 4003: 2000 brackets, the digit, 2000 brackets, a semicolon and a
  // newline come before it.
  const std::string deep = std::string(2000, '[') + "2" + std::string(2000, ']') + ";\n[y];\n[3];\n";
  zarvek_norvel::ScanShortfalls shortfalls;
  const auto findings = zarvek_norvel::scan_file(set, "deep.js", *platform::Utf8View::validate(deep), &shortfalls);
  const std::size_t y = deep.find("[y]");
  EXPECT_FALSE(shortfalls.parse_stopped.has_value());
  // The stop is reported once, at the start of the array where the match began, and not again for
  // the identifier inside.
  EXPECT_EQ(shortfalls.stopped_matches,
            (std::vector<zarvek_norvel::StoppedMatch>{{"circle", y, norvel_config::MatchStop::Cycle}}));
  std::size_t circles = 0;
  for (const auto& finding : findings) circles += finding.rule_id == "circle" ? 1 : 0;
  EXPECT_EQ(circles, 2001u);  // the 2000 arrays around the 2, and the one around the 3
  ASSERT_GE(findings.size(), 3u);
  const std::size_t two = deep.find('2');
  const std::size_t three = deep.find('3');
  // Findings come in the order of the source, an array ahead of the number inside it. So the
  // number 2 follows its 2000 arrays, and the array around the 3, one byte wider on each side,
  // comes before the 3.
  EXPECT_EQ(describe({findings[findings.size() - 3], findings[findings.size() - 2], findings.back()}),
            fmt::format("in-program warning [{},{}) nested\ncircle warning [{},{}) circle\n"
                        "in-program warning [{},{}) nested\n",
                        two, two + 1, three - 1, three + 2, three, three + 1));
  // without a list to report to, the same findings
  EXPECT_EQ(scan(set, "deep.js", deep), findings);
}

// Python files that a scan's parse stops, each with its twin that parses: the error recovery
// runs away (an f-string left open near the top), the parser handles an error every few bytes,
// or the scanner cannot keep its state (indentation nested 600 levels deep: two bytes a level).
// The call to find stands inside what stops the parse, so that no region parse can leave it out.
struct StoppedPython {
  const char* name;
  std::string stopped;
  std::string twin;
  // What the scan must report for the stopped text; the twin must report no reason.
  norvel_core::ParseError reason;
};

// Each level is indented one space more than the one before, and the call stands in the innermost
// block. A depth of 2 gives `if x:`, then ` if x:`, then `  print(1)`.
std::string python_nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += std::string(static_cast<std::size_t>(i), ' ') + "if x:\n";
  return text + std::string(static_cast<std::size_t>(depth), ' ') + "print(1)\n";
}

// One line of expressions with the call halfway, without or with a semicolon after each.
std::string dense_python(bool with_semicolons) {
  // The generator runs twice, and the call is handed to the first run, which places it between the
  // two halves.
  const auto half = with_semicolons ? test_support::dense_errors_twin : test_support::dense_errors;
  return half("", 100000, with_semicolons ? "print(1); " : "print(1) ") + half("", 100000, "\n");
}

const std::vector<StoppedPython>& stopped_python() {
  // Built once on first use and handed out by reference, since the texts are large and two tests
  // go through them.
  static const std::vector<StoppedPython> all = {
      {"runaway recovery", test_support::runaway_python(30000), test_support::runaway_python_twin(30000),
       norvel_core::ParseError::OverBudget},
      {"dense errors", dense_python(false), dense_python(true), norvel_core::ParseError::OverBudget},
      {"indentation too deep for the scanner", python_nested(600), python_nested(100),
       norvel_core::ParseError::ScannerStateLost},
  };
  return all;
}

// A file whose parse is stopped gives no findings, under every switch (a region parse that is
// stopped falls back to the whole parse, which stops too), and says why; its twin gives its
// finding.
TEST(ScanFile, AStoppedParseLeavesTheFileWithoutFindingsUnderEverySwitch) {
  // The default set tries regions first and so covers the fallback; the other two reach the whole
  // parse without a region parse before it.
  const ScanSwitches switch_sets[] = {{}, {.regions = false}, {.prefilter = false}};
  for (const StoppedPython& c : stopped_python()) {
    // The expected range comes from the twin itself: the last `print` in it, and 8 bytes for
    // `print(1)`.
    const std::size_t print_at = c.twin.rfind("print");
    const std::string found = fmt::format("print-call warning [{},{}) print of 1\n", print_at, print_at + 8);
    for (const ScanSwitches& switches : switch_sets) {
      const auto set = rule_set({kPrint}, switches);
      const std::string name = fmt::format("{}: prefilter {} regions {}", c.name, switches.prefilter, switches.regions);
      zarvek_norvel::ScanShortfalls stopped;
      EXPECT_EQ(describe(zarvek_norvel::scan_file(set, "a.py", *platform::Utf8View::validate(c.stopped), &stopped)), "")
          << name;
      // An empty list of findings could also mean that nothing matched; this reason is what tells
      // a stopped file from one without matches.
      EXPECT_EQ(stopped.parse_stopped, c.reason) << name;
      zarvek_norvel::ScanShortfalls none;
      EXPECT_EQ(describe(zarvek_norvel::scan_file(set, "a.py", *platform::Utf8View::validate(c.twin), &none)), found)
          << name;
      EXPECT_FALSE(none.parse_stopped.has_value()) << name;
    }
  }
}

// An editor buffer: an edit of its kept tree that is stopped is parsed afresh, as the command
// line parses it, and stops the same way; the next versions start afresh until one parses.
TEST(ScanFile, ABuffersEditThatIsStoppedStopsAsAFreshParseDoes) {
  const auto set = rule_set({kPrint}, {.regions = false});  // a tree is kept from whole parses only
  for (const StoppedPython& c : stopped_python()) {
    // Lives through the three scans below, as the buffer of an editor would, and starts empty for
    // each source.
    zarvek_norvel::KeptTree kept;
    // The kept tree is shared by the calls, while the shortfalls are passed in new each time, so a
    // reason from one version cannot pass for that of the next.
    const auto scan_buffer = [&](const std::string& text, zarvek_norvel::ScanShortfalls& shortfalls) {
      return zarvek_norvel::scan_file(set, "a.py", *platform::Utf8View::validate(text), &shortfalls, &kept);
    };
    zarvek_norvel::ScanShortfalls first;
    EXPECT_EQ(scan_buffer(c.twin, first).size(), 1u) << c.name;
    // Without a kept tree the second scan would be a fresh parse and the test would not cover an
    // edit at all.
    ASSERT_TRUE(kept.whole.has_value()) << c.name;
    zarvek_norvel::ScanShortfalls second;
    EXPECT_EQ(scan_buffer(c.stopped, second).size(), 0u) << c.name;
    EXPECT_EQ(second.parse_stopped, c.reason) << c.name;
    // The tree has to be dropped after the stop, so that the next version is not parsed as an edit
    // of a tree for older text.
    EXPECT_FALSE(kept.whole.has_value()) << c.name;
    zarvek_norvel::ScanShortfalls third;
    EXPECT_EQ(scan_buffer(c.twin, third).size(), 1u) << c.name;
    EXPECT_FALSE(third.parse_stopped.has_value()) << c.name;
    // A version that parses again leaves a tree behind, and later edits can build on it.
    EXPECT_TRUE(kept.whole.has_value()) << c.name;
  }
}

}  // namespace

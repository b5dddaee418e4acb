// Applying suppressions: which findings a file's directives silence, and the unused and
// invalid suppression findings with their messages and ranges, on small whole files.
#include "zarvek-core/suppress/scan_suppressions.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace zarvek_core;

// A finding of `rule` over the first occurrence of `marked` in the text (file-level when
// `marked` is empty).
struct Given {
  std::string rule;
  // Must occur in the text: `find` takes the first hit, which is why one case below marks `more
  // bad` rather than `bad`, already present in an earlier string.
  std::string marked;
};

struct Case {
  const char* name;
  std::string path;
  std::string text;
  std::vector<Given> findings;
  // What stays, in order: "rule@line:column" for kept findings, and for new ones also the
  // text of their range and their message.
  std::vector<std::string> expected;
  // False drops the unused and invalid findings from the result, while given findings are still
  // silenced.
  bool report = true;
  // Turns on `# norvel-ignore:` comments as directives.
  bool compat = false;
};

// Registers ordinary and special rules, each with the codes or aliases a directive may use in
// place of the name. Rules `j` and `e` also go into the judgment and extension sets; a directive
// for `j` is accepted without complaint only as `ignore-file` with a reason.
SuppressionContext test_context(bool compat) {
  SuppressionContext context = new_suppression_context();
  add_suppressible_rule(context, "r", {"ZV010", "r-alias"});
  add_suppressible_rule(context, "s", {"ZV011"});
  add_suppressible_rule(context, "n", {"ZV012"});  // never runs on the test files
  add_suppressible_rule(context, "j", {"ZVJUD001"});
  context.judgment_rules.insert("j");
  add_suppressible_rule(context, "e", {"ZVEXT001"});
  context.extension_rules.insert("e");
  // Names with this prefix belong to another tool: a directive naming one is reported neither as
  // unknown nor as unused.
  context.is_external = [](std::string_view name) { return name.starts_with("other-tool/"); };
  context.compat_norvel_ignore = compat;
  // Severities do not appear in the lines `run` builds, so what matters here is that both are set;
  // an empty one makes no finding of its kind.
  context.unused_severity = DiagnosticSeverity::Warning;
  context.invalid_severity = DiagnosticSeverity::Error;
  return context;
}

// Turns the case into a document and findings, applies `scan_suppressions`, which edits `findings`
// in place, and renders what is left as strings. Findings passed in carry the message `given`,
// which is how new ones are told apart afterwards.
std::vector<std::string> run(const Case& c, const SuppressionContext& context) {
  // The validation result is dereferenced at once, so case texts must be valid UTF-8.
  const Document document = Document::from_text(c.path, *platform::Utf8View::validate(c.text));
  std::vector<Diagnostic> findings;
  for (const Given& given : c.findings) {
    Diagnostic d;
    d.path = c.path;
    d.rule = given.rule;
    d.severity = DiagnosticSeverity::Hint;
    d.message = "given";
    if (given.marked.empty()) {
      // File-level findings get no range here; the expected lists show them at 1:1.
      d.file_level = true;
    } else {
      d.start = c.text.find(given.marked);
      // The end is exclusive: `bad` at the start of a text gives offsets 0 to 3 and columns 1 to
      // 4.
      d.end = d.start + given.marked.size();
      const platform::SourcePosition from = document.position_of_offset(d.start);
      const platform::SourcePosition to = document.position_of_offset(d.end);
      d.line = from.line;
      d.column = from.column;
      d.end_line = to.line;
      d.end_column = to.column;
    }
    findings.push_back(std::move(d));
  }
  // `n` is registered but missing here, so a directive naming it is reported as non-enabled
  // instead of unused. The transparent comparator lets `contains` take a `string_view`.
  const std::set<std::string, std::less<>> ran = {"r", "s", "j", "e", "unused-suppression", "invalid-suppression"};
  scan_suppressions(
      context, document,
      [&](std::string_view rule) {
        return ran.contains(rule) ? zarvek_core::RuleRun::Ran : zarvek_core::RuleRun::NotRun;
      },
      findings, c.report);
  std::vector<std::string> out;
  for (const Diagnostic& d : findings) {
    std::string line = d.rule + "@" + std::to_string(d.line) + ":" + std::to_string(d.column);
    if (d.message != "given") {
      // New findings must lie in the scanned file and have a range, or the `substr` below would
      // show the wrong text.
      EXPECT_EQ(d.path, c.path);
      EXPECT_FALSE(d.file_level);
      line += " {" + c.text.substr(d.start, d.end - d.start) + "} " + d.message;
    }
    out.push_back(line);
  }
  return out;
}

// Cases go from plain matching to unused, invalid and judgment reports, then strings,
// compatibility comments and file types. In the triple-quoted case the directive after the closing
// quotes silences `bad`, which stands a line higher inside the same string; `more bad` stays, as
// its directive is alone on the line below its string.
TEST(ScanSuppressions, FiltersAndReports) {
  // Column 3 follows the `# ` before the directive, and the range runs to the closing bracket,
  // leaving out the comment sign.
  const std::string unused_r = "unused-suppression@2:3 {zarvek: ignore[r]} Unused suppression (unused: `r`)";
  // In `expected`, kept findings come first, then the invalid suppressions, then the unused ones.
  // A judgment suppression lacking its reason still silences the finding, but adds an invalid one.
  const std::vector<Case> cases = {
      {"same line", "a.py", "x = 1  # zarvek: ignore[r]\n", {{"r", "x = 1"}}, {}},
      {"line above does not count", "a.py", "a\n# zarvek: ignore[r]\nbad\n", {{"r", "bad"}}, {"r@3:1", unused_r}},
      {"code and alias",
       "a.py",
       "bad # zarvek: ignore[ZV010]\nworse # zarvek: ignore[r-alias]",
       {{"r", "bad"}, {"r", "worse"}},
       {}},
      {"noqa", "a.py", "bad  # noqa: E501, ZV010\n", {{"r", "bad"}}, {}},
      {"only the named rule", "a.py", "bad # zarvek: ignore[s]", {{"r", "bad"}, {"s", "bad"}}, {"r@1:1"}},
      // every name of the rule in every directive of the line is used by the first finding
      {"two names and two directives of one rule",
       "a.py",
       "bad worse # zarvek: ignore[r, r-alias] zarvek: ignore[ZV010]\nok # zarvek: ignore[r]",
       {{"r", "bad"}, {"r", "worse"}},
       {"unused-suppression@2:6 {zarvek: ignore[r]} Unused suppression (unused: `r`)"}},
      {"the line's directive, not the next line's",
       "a.py",
       "bad # zarvek: ignore[s]\nworse # zarvek: ignore[r]\n",
       {{"r", "bad"}, {"s", "worse"}},
       {"r@1:1", "s@2:1", "unused-suppression@1:7 {zarvek: ignore[s]} Unused suppression (unused: `s`)",
        "unused-suppression@2:9 {zarvek: ignore[r]} Unused suppression (unused: `r`)"}},
      {"file level needs ignore-file",
       "a.py",
       "# zarvek: ignore[r]\n",
       {{"r", ""}},
       {"r@1:1",
        "unused-suppression@1:3 {zarvek: ignore[r]} Unused suppression (unused: `r`); `r` reports on the whole file, "
        "use `ignore-file`"}},
      {"ignore-file", "a.py", "x\n# zarvek: ignore-file[r]\n", {{"r", ""}, {"r", "x"}}, {}},
      {"unknown name",
       "a.py",
       "# zarvek: ignore[nope]",
       {},
       {"invalid-suppression@1:18 {nope} Unknown rule `nope` in a suppression"}},
      {"external name", "a.py", "bad # zarvek: ignore[other-tool/x]", {{"r", "bad"}}, {"r@1:1"}},
      {"not enabled",
       "a.py",
       "# zarvek: ignore[n]",
       {},
       {"unused-suppression@1:3 {zarvek: ignore[n]} Unused suppression (non-enabled: `n`)"}},
      {"unused and not enabled",
       "a.py",
       "# zarvek: ignore[ZV012, r]",
       {},
       {"unused-suppression@1:3 {zarvek: ignore[ZV012, r]} Unused suppression (unused: `r`; non-enabled: `ZV012`)"}},
      // the judgment problem is made, then silenced by the same directive
      {"never unused", "a.py", "# zarvek: ignore[unused-suppression, invalid-suppression, e, j] -- x", {}, {}},
      {"judgment named on a line",
       "a.py",
       "# zarvek: ignore[unused-suppression, e, j] -- x",
       {},
       {"invalid-suppression@1:41 {j} `j` is a judgment rule: suppress it for the whole file with "
        "`zarvek: ignore-file[j] -- <reason>`"}},
      {"judgment by code",
       "a.py",
       "# zarvek: ignore[ZVJUD001]",
       {},
       {"invalid-suppression@1:18 {ZVJUD001} `ZVJUD001` is a judgment rule: suppress it for the whole file with "
        "`zarvek: ignore-file[j] -- <reason>`"}},
      {"judgment without reason",
       "a.py",
       "# zarvek: ignore-file[j]",
       {{"j", ""}},
       {"invalid-suppression@1:23 {j} A suppression of the judgment rule `j` needs a reason after `--`"}},
      {"judgment with reason", "a.py", "# zarvek: ignore-file[j] -- reviewed", {{"j", ""}}, {}},
      {"malformed then suppressed", "a.py", "# zarvek: ignore zarvek: ignore[invalid-suppression]", {}, {}},
      {"malformed",
       "a.py",
       "x\n  # zarvek: ignore[]",
       {},
       {"invalid-suppression@2:5 {zarvek: ignore[]} Malformed suppression: the list of rules is empty"}},
      {"problems in order",
       "a.py",
       "# zarvek: ignore[zz, r]\n# zarvek: ignored[x]",
       {},
       {"invalid-suppression@1:18 {zz} Unknown rule `zz` in a suppression",
        "invalid-suppression@2:3 {zarvek: ignored} Malformed suppression: `ignored` is not a directive, use "
        "`ignore[...]` or `ignore-file[...]`",
        "unused-suppression@1:3 {zarvek: ignore[zz, r]} Unused suppression (unused: `r`)"}},
      {"unused finding silenced", "a.py", "# zarvek: ignore[r, unused-suppression]", {}, {}},
      {"no report", "a.py", "# zarvek: ignore[nope, r]\nbad # zarvek: ignore[r]", {{"r", "bad"}}, {}, false},
      {"inside a triple-quoted string",
       "a.py",
       "s = \"\"\"\nline two bad\n\"\"\"  # zarvek: ignore[r]\nt = \"\"\"\nmore bad\n\"\"\"\n# zarvek: ignore[s]",
       {{"r", "bad"}, {"s", "more bad"}},
       {"s@5:1", "unused-suppression@7:3 {zarvek: ignore[s]} Unused suppression (unused: `s`)"}},
      {"inside a template literal", "a.ts", "x = `\n${bad}\n` // zarvek: ignore[r]\n", {{"r", "bad"}}, {}},
      {"norvel alone above", "a.py", "# norvel-ignore: r, nope\nbad\n", {{"r", "bad"}}, {}, true, true},
      {"norvel at the end of the first line",
       "a.py",
       "bad(\n  x) # norvel-ignore: r\n",
       {{"r", "bad(\n  x)"}},
       {},
       true,
       true},
      {"norvel after code above", "a.py", "y = 1 # norvel-ignore: r\nbad\n", {{"r", "bad"}}, {"r@2:1"}, true, true},
      {"norvel off", "a.py", "# norvel-ignore: r\nbad\n", {{"r", "bad"}}, {"r@2:1"}, true, false},
      {"norvel two lines above", "a.py", "# norvel-ignore: r\n\nbad\n", {{"r", "bad"}}, {"r@3:1"}, true, true},
      {"norvel and ignore-file together",
       "a.py",
       "# zarvek: ignore-file[r]\nbad # norvel-ignore: r\n",
       {{"r", "bad"}, {"r", ""}},
       {},
       true,
       true},
      {"markup ignore-file", "README.md", "<!-- zarvek: ignore-file[r] -- generated -->", {{"r", ""}}, {}},
      {"no comment style", "notes.txt", "# zarvek: ignore[nope]", {}, {}},
      {"no marker", "a.py", "bad # nothing here", {{"r", "bad"}}, {"r@1:1"}},
  };
  // The context is rebuilt for each case because `compat` is part of it.
  for (const Case& c : cases) EXPECT_EQ(run(c, test_context(c.compat)), c.expected) << c.name;
}

TEST(ScanSuppressions, SeverityNoneMakesNoFindings) {
  SuppressionContext context = test_context(false);
  context.unused_severity.reset();
  const Case unused{"unused off",
                    "a.py",
                    "# zarvek: ignore[r]\n# zarvek: ignore[nope]",
                    {},
                    {"invalid-suppression@2:18 {nope} Unknown rule `nope` in a suppression"}};
  EXPECT_EQ(run(unused, context), unused.expected);
  // Both kinds are now off, so the same text yields an empty list.
  context.invalid_severity.reset();
  EXPECT_EQ(run(unused, context), std::vector<std::string>{});
}

TEST(ScanSuppressions, HelperTexts) {
  EXPECT_EQ(join_backquoted({"a", "b"}), "`a`, `b`");
  // No names give an empty string, with no quotes or separator left over.
  EXPECT_EQ(join_backquoted({}), "");
}

}  // namespace

// The judge's report read for one rule, and the comparison of a judged verdict with the
// expected one: which verdict counts, and how bounds are tested and shown.
#include "zarvek-authoring/judge_verdicts.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using zarvek_authoring::JudgedVerdicts;
using zarvek_authoring::VerdictBand;

// Flattens the verdicts into one string that a case can hold as a literal. `std::to_string` writes
// six decimals, so 0.25 becomes `0.250000`, and each entry ends in a space, so no verdicts at all
// gives an empty string.
std::string shown(const JudgedVerdicts& verdicts) {
  std::string out;
  for (const auto& [file, verdict] : verdicts) {
    out += file + "=" + std::string(zarvek_authoring::name_of(verdict.band)) + ":" +
           std::to_string(verdict.probability) + " ";
  }
  return out;
}

// The reader is asked for rule `r` throughout, and its result or its error message is compared
// with the same `expected` string.
TEST(JudgedVerdicts, WhichVerdictOfTheRuleCounts) {
  struct Case {
    std::string name;
    std::string report;
    std::string expected;  // the verdicts kept, or the reader's message
  };
  // Within one entry the first verdict of the rule wins: 0.25 is kept and the later 0.5 dropped.
  // Across entries for the same file the later one wins, so 1 replaces 0.1, but a third entry with
  // no verdicts leaves that 1 in place. Errors inside the report start with the path to the faulty
  // value, with indexes counted from zero.
  const Case cases[] = {
      {"the first verdict of the rule for a file",
       R"({"byFile":[{"file":"valid/a.py","verdicts":[{"ruleId":"other","probability":0.9,"band":"act"},
          {"ruleId":"r","probability":0.25,"band":"clear"},{"ruleId":"r","probability":0.5,"band":"flag"}]}]})",
       "valid/a.py=clear:0.250000 "},
      {"a file reported twice: the later entry with a verdict",
       R"({"byFile":[{"file":"a","verdicts":[{"ruleId":"r","probability":0.1,"band":"clear"}]},
          {"file":"a","verdicts":[{"ruleId":"r","probability":1,"band":"act"}]},{"file":"a"}]})",
       "a=act:1.000000 "},
      {"files without a verdict of the rule are left out, other keys ignored",
       R"({"byFile":[{"file":"b","verdicts":[],"x":1}],"summary":{}})", ""},
      {"white space may follow the report", "{\"byFile\":[]}\n \t", ""},
      {"no byFile", R"({"files":[]})", "missing field `byFile`"},
      {"a verdict without a probability", R"({"byFile":[{"file":"a","verdicts":[{"ruleId":"r","band":"act"}]}]})",
       "byFile[0].verdicts[0]: missing field `probability`"},
      {"a band that is not one", R"({"byFile":[{"file":"a","verdicts":[{"ruleId":"r","probability":1,"band":7}]}]})",
       "byFile[0].verdicts[0].band: invalid type: integer `7`, expected variant identifier"},
      {"not an object", "[]", "invalid type: sequence, expected struct Audit"},
  };
  for (const Case& c : cases) {
    auto judged = zarvek_authoring::read_judged_verdicts(c.report, "r");
    EXPECT_EQ(judged ? shown(*judged) : judged.error(), c.expected) << c.name;
  }
  // These two check only that reading fails, leaving the message open.
  EXPECT_FALSE(zarvek_authoring::read_judged_verdicts("", "r")) << "an empty output is no report";
  EXPECT_FALSE(zarvek_authoring::read_judged_verdicts("{\"byFile\":[]} x", "r")) << "only white space may follow";
}

TEST(VerdictComparison, BandsAndBounds) {
  struct Case {
    std::string expected_json;
    double probability;
    VerdictBand band;
    bool as_expected;
    std::string text;
  };
  // Bounds are inclusive: 0.7 meets a `min` of 0.7, and 0.5 a `max` of 0.5. The band must match as
  // well, so 0.9 as `flag` fails against `act` though it is under the maximum. The test uses the
  // full value and the text two decimals: 0.125 is over 0.12 yet is shown as 0.12. A null bound
  // counts as none, and the expectation is spelled out only on a mismatch.
  const Case cases[] = {
      {R"({"verdicts":[{"file":"invalid/a","band":"act","min":0.7}]})", 0.7, VerdictBand::Act, true, "act 0.70"},
      {R"({"verdicts":[{"file":"invalid/a","band":"flag","max":0.5}]})", 0.5, VerdictBand::Flag, true, "flag 0.50"},
      {R"({"verdicts":[{"file":"invalid/a","band":"act","min":0.7}]})", 0.4, VerdictBand::Flag, false,
       "flag 0.40, expected `act`, at least 0.7"},
      {R"({"verdicts":[{"file":"invalid/a","band":"act","min":null,"max":1.0}]})", 0.9, VerdictBand::Flag, false,
       "flag 0.90, expected `act`, at most 1"},
      {R"({"verdicts":[{"file":"valid/a","band":"clear","max":0.12}]})", 0.125, VerdictBand::Clear, false,
       "clear 0.12, expected `clear`, at most 0.12"},
      {R"({"verdicts":[{"file":"valid/a","band":"clear"}]})", 0.999, VerdictBand::Clear, true, "clear 1.00"},
  };
  for (const Case& c : cases) {
    auto expected = zarvek_authoring::read_expected_verdicts(c.expected_json);
    // Guards the dereference below; `front()` also relies on every case listing a verdict.
    ASSERT_TRUE(expected) << c.expected_json << ": " << expected.error();
    const auto compared = zarvek_authoring::compare_verdict(expected->verdicts.front(), {c.probability, c.band});
    EXPECT_EQ(compared.as_expected, c.as_expected) << c.expected_json;
    EXPECT_EQ(compared.text, c.text) << c.expected_json;
  }
}

}  // namespace

// The problems of the expected verdicts name each verdict's file by its text, or, when
// expected.json was reached through a symbolic link, by the verdict's place in it alone.
TEST(ExpectedVerdictProblems, TextOrPlace) {
  // The first two verdicts share a name that is no fixture, and the second also has a band and a
  // `min` that do not fit. The name does not begin with `valid/` and is judged as an invalid
  // fixture, which is why `clear` is refused for it. Problems come in the order of the verdicts,
  // with the duplicate reported at its second place.
  const std::string text = R"({"verdicts":[{"file":"npm_SECRET","band":"act"},
      {"file":"npm_SECRET","band":"clear","min":2},{"file":"valid/a.py","band":"flag"}]})";
  // `invalid/b.py` is left without a verdict on purpose; that problem comes last, after those of
  // the verdicts.
  const std::vector<std::string> fixtures{"invalid/b.py", "valid/a.py"};
  const std::string note =
      " (the file is reached through a symbolic link: its text is not shown, as the link may lead to any file of "
      "the repository)";
  const struct {
    bool linked;
    std::vector<std::string> problems;
  } cases[] = {
      {false,
       {"`npm_SECRET` is not a fixture of the rule", "`npm_SECRET` has more than one verdict",
        "`npm_SECRET` is not a fixture of the rule",
        "`npm_SECRET` is invalid and expects `clear`: an invalid fixture expects `act` or `flag`",
        "`npm_SECRET`: `min` and `max` are probabilities, from 0 to 1, and `min` is not over `max`",
        "`valid/a.py` is valid and expects `flag`: a valid fixture expects `clear`",
        "`invalid/b.py` has no verdict in expected.json"}},
      {true,
       {"expected.json: verdicts[0].file is not a fixture of the rule" + note,
        "expected.json: verdicts[1].file has more than one verdict" + note,
        "expected.json: verdicts[1].file is not a fixture of the rule" + note,
        "expected.json: verdicts[1].file is invalid and expects `clear`: an invalid fixture expects `act` or `flag`" +
            note,
        "expected.json: verdicts[1].file: `min` and `max` are probabilities, from 0 to 1, and `min` is not over "
        "`max`" +
            note,
        "expected.json: verdicts[2].file is valid and expects `flag`: a valid fixture expects `clear`" + note,
        // a fixture's name comes from the rule's folder, not from expected.json
        "`invalid/b.py` has no verdict in expected.json"}},
  };
  for (const auto& c : cases) {
    // The flag is given when reading, and the call that lists the problems takes no such argument,
    // so the verdicts read must carry it along.
    const auto expected = zarvek_authoring::read_expected_verdicts(text, c.linked);
    ASSERT_TRUE(expected) << expected.error();
    const auto problems = zarvek_authoring::expected_verdict_problems(*expected, fixtures);
    EXPECT_EQ(problems, c.problems) << c.linked;
    // Without a link the problems do quote the name, so the check below would fail.
    if (!c.linked) continue;
    // Holds whatever the wording: even if the expected texts above are changed, no problem may
    // quote the name taken from the linked file.
    for (const std::string& problem : problems) EXPECT_EQ(problem.find("npm_SECRET"), std::string::npos) << problem;
  }
}

// The judge's report read for one rule, and the comparison of a judged verdict with the
// expected one: which verdict counts, and how bounds are tested and shown.
#include "zarvek-authoring/judge_verdicts.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using zarvek_authoring::JudgedVerdicts;
using zarvek_authoring::VerdictBand;

std::string shown(const JudgedVerdicts& verdicts) {
  std::string out;
  for (const auto& [file, verdict] : verdicts) {
    out += file + "=" + std::string(zarvek_authoring::name_of(verdict.band)) + ":" +
           std::to_string(verdict.probability) + " ";
  }
  return out;
}

TEST(JudgedVerdicts, WhichVerdictOfTheRuleCounts) {
  struct Case {
    std::string name;
    std::string report;
    std::string expected;  // the verdicts kept, or the reader's message
  };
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
    ASSERT_TRUE(expected) << c.expected_json << ": " << expected.error();
    const auto compared = zarvek_authoring::compare_verdict(expected->verdicts.front(), {c.probability, c.band});
    EXPECT_EQ(compared.as_expected, c.as_expected) << c.expected_json;
    EXPECT_EQ(compared.text, c.text) << c.expected_json;
  }
}

}  // namespace

// The decisions of `rules new` made before anything is written: the next code of a family and
// the values that may name the rule's files.
#include "zarvek-authoring/rules_new.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zarvek_authoring::config_path_refusal;
using zarvek_authoring::language_refusal;
using zarvek_authoring::next_rule_code;

zarvek_catalog::Catalog with_codes(const std::vector<std::string>& codes) {
  zarvek_catalog::Catalog catalog;
  for (const std::string& code : codes) {
    zarvek_catalog::Rule rule;
    rule.code = code;
    catalog.rules.push_back(rule);
  }
  return catalog;
}

TEST(NextRuleCode, LargestNumberAfterTheExactPrefixPlusOne) {
  struct Case {
    std::vector<std::string> codes;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, "ZVSTRUC001"},
      {{"ZVSTRUC001", "ZVSTRUC004", "ZVSTRUC002"}, "ZVSTRUC005"},
      {{"ZVSTRUC001", "ZVSTRUC007"}, "ZVSTRUC008"},             // gaps are not filled
      {{"ZVSTRUCX009", "ZVSTRUC", "ZVSTRUC1a"}, "ZVSTRUC001"},  // a longer prefix, no digits, a letter
      {{"ZVSTRUC999"}, "ZVSTRUC1000"},                          // four digits; the catalog refuses them
      {{"ZVTEST003", "ZV001", "ZVSTRUC002"}, "ZVSTRUC003"},     // other families do not count
      {{"ZVSTRUC99999999999999999999999"}, "ZVSTRUC001"},       // too large to be a number
  };
  for (const Case& c : cases) {
    EXPECT_EQ(next_rule_code(with_codes(c.codes), "ZVSTRUC"), c.expected) << testing::PrintToString(c.codes);
  }
}

TEST(NewRuleValues, LanguageIsAnyNameThatCanBeWrittenSafely) {
  const std::string longest(zarvek_authoring::kLongestLanguageName, 'a');
  for (const std::string& good : std::vector<std::string>{"python", "Python", "terraform", "toml", "c++", "c#",
                                                          "objective-c", "vue_3", "x.y", "2d", longest}) {
    EXPECT_EQ(language_refusal(good), std::nullopt) << good;
  }
  for (const std::string& bad :
       std::vector<std::string>{"", "*", "../x", "python/../../x", "python ", "a b", "#x", ".x", "-x", "a\nb", "a\"b",
                                "a'b", "a:b", "a\\b", "py\xc3\xb6", longest + "a"}) {
    EXPECT_NE(language_refusal(bad), std::nullopt) << bad;
  }
}

TEST(NewRuleValues, ConfigIsARelativePathThatStaysInTheRuleFolder) {
  for (const char* good : {"prek.toml", "ruff.toml", "a.b/c.toml", "..x.toml"}) {
    EXPECT_EQ(config_path_refusal(good), std::nullopt) << good;
  }
  for (const char* bad : {"", "/etc/passwd", "../x.toml", "a/../../x", "a/..", "a//b", "a/", "a\\..\\b", "a\nb"}) {
    EXPECT_NE(config_path_refusal(bad), std::nullopt) << bad;
  }
}

}  // namespace

// Word splitting and every case of `convert`, on ASCII and on text that needs full Unicode
// case mappings.
#include "norvel-config/string_case.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using norvel_config::Separator;
using norvel_config::StringCase;

// Drains the splitter and copies each word into a string of its own, so the result depends on
// neither the splitter nor `text`. Leaving `separators` out passes an empty optional, which is not
// the same as passing an empty list: the first selects the default separators, the second turns
// splitting off.
std::vector<std::string> words_of(std::string_view text, std::optional<std::vector<Separator>> separators = {}) {
  std::optional<std::span<const Separator>> span;
  // The span only views the by-value parameter, which lives until the function returns and so
  // outlasts the splitter.
  if (separators) span = *separators;
  norvel_config::WordSplitter splitter(text, span);
  std::vector<std::string> out;
  while (auto word = splitter.next_word()) out.emplace_back(*word);
  return out;
}

TEST(StringCase, Words) {
  using Words = std::vector<std::string>;
  // A run of capitals followed by a lowercase letter breaks before its last capital, so `P` goes
  // with `arser`.
  EXPECT_EQ(words_of("XMLParser"), (Words{"XML", "Parser"}));
  EXPECT_EQ(words_of("fooBAr"), (Words{"foo", "B", "Ar"}));
  EXPECT_EQ(words_of("foo1Bar"), (Words{"foo1", "Bar"}));
  // The break falls before the digit here, while `a1b` below stays whole: what precedes the digit
  // matters.
  EXPECT_EQ(words_of("A1b"), (Words{"A", "1b"}));
  EXPECT_EQ(words_of("fooBAR"), (Words{"foo", "BAR"}));
  EXPECT_EQ(words_of("a1b"), (Words{"a1b"}));
  // Leading, doubled and trailing separators produce no empty words.
  EXPECT_EQ(words_of("__foo__bar."), (Words{"foo", "bar"}));
  EXPECT_EQ(words_of("user-name.txt"), (Words{"user", "name", "txt"}));
  EXPECT_EQ(words_of("-_./ "), Words{});
  EXPECT_EQ(words_of(""), Words{});
  EXPECT_EQ(words_of("élanVital"), (Words{"élan", "Vital"}));
  // Capitals are recognised beyond ASCII, so this splits just as `XMLParser` does.
  EXPECT_EQ(words_of("ÉLANVital"), (Words{"ÉLAN", "Vital"}));
  // With an explicit list only the listed separators split: the underscore is an ordinary
  // character here, and the case change is one in the next row.
  EXPECT_EQ(words_of("foo_barBaz", std::vector{Separator::CaseChange}), (Words{"foo_bar", "Baz"}));
  EXPECT_EQ(words_of("foo_barBaz", std::vector{Separator::Underscore}), (Words{"foo", "barBaz"}));
  EXPECT_EQ(words_of("foo_bar-baz", std::vector<Separator>{}), (Words{"foo_bar-baz"}));
}

// One conversion and its result. `separators` keeps "not given" (nullopt) apart from "given but
// empty".
struct CaseRow {
  StringCase to_case;
  std::string input;
  std::optional<std::vector<Separator>> separators;
  std::string expected;
};

TEST(StringCase, EveryCase) {
  const std::vector<Separator> underscore{Separator::Underscore};
  // An empty list keeps the text as one word, but the case is still applied: `Foo_Bar` becomes
  // `foo_bar`.
  const std::vector<Separator> none;
  const std::vector<Separator> case_change{Separator::CaseChange};
  // Camel and Pascal case raise only the first letter of a word and keep the rest, hence
  // `xmlPARSER`. Some mappings change the length, as `ß` to `SS`, or depend on position, as the
  // final sigma.
  const CaseRow rows[] = {
      {StringCase::SnakeCase, "fooBar", std::nullopt, "foo_bar"},
      {StringCase::SnakeCase, "XMLParser", std::nullopt, "xml_parser"},
      {StringCase::SnakeCase, "user-name.txt", std::nullopt, "user_name_txt"},
      {StringCase::SnakeCase, "__foo__", std::nullopt, "foo"},
      {StringCase::SnakeCase, "foo_bar", none, "foo_bar"},
      {StringCase::SnakeCase, "Foo_Bar", none, "foo_bar"},
      {StringCase::SnakeCase, "foo_barBaz", case_change, "foo_bar_baz"},
      {StringCase::KebabCase, "fooBar", std::nullopt, "foo-bar"},
      {StringCase::KebabCase, "fooBar", underscore, "foobar"},
      {StringCase::KebabCase, "ÉtéChaud", std::nullopt, "été-chaud"},
      {StringCase::CamelCase, "user_id", std::nullopt, "userId"},
      {StringCase::CamelCase, "XML_PARSER", std::nullopt, "xmlPARSER"},
      {StringCase::CamelCase, "straße_öl", std::nullopt, "straßeÖl"},
      {StringCase::PascalCase, "user_id", std::nullopt, "UserId"},
      {StringCase::PascalCase, "XML_PARSER", std::nullopt, "XMLPARSER"},
      {StringCase::PascalCase, "ßig_wert", std::nullopt, "SSigWert"},
      {StringCase::LowerCase, "Foo_BAR", underscore, "foo_bar"},
      {StringCase::LowerCase, "ΟΔΟΣ ΚΑΛΟΣ", std::nullopt, "οδος καλος"},
      {StringCase::LowerCase, "İ", std::nullopt, "i\u0307"},
      {StringCase::UpperCase, "straße", std::nullopt, "STRASSE"},
      {StringCase::UpperCase, "ﬁx", std::nullopt, "FIX"},
      {StringCase::Capitalize, "élan", std::nullopt, "Élan"},
      {StringCase::Capitalize, "ßtart rest", std::nullopt, "SStart rest"},
      {StringCase::Capitalize, "already Mixed", std::nullopt, "Already Mixed"},
      {StringCase::Capitalize, "", std::nullopt, ""},
  };
  for (const CaseRow& row : rows) {
    // Declared inside the loop so that a row without separators passes nullopt, not the list of
    // the row before.
    std::optional<std::span<const Separator>> span;
    if (row.separators) span = *row.separators;
    EXPECT_EQ(norvel_config::apply_string_case(row.to_case, row.input, span), row.expected)
        << norvel_config::string_case_name(row.to_case) << " of " << row.input;
  }
}

// The cases that join words have nothing to join here, so no delimiter may leak into the result.
TEST(StringCase, WordCasesOfDelimitersAloneAreEmpty) {
  for (StringCase to_case :
       {StringCase::CamelCase, StringCase::SnakeCase, StringCase::KebabCase, StringCase::PascalCase}) {
    EXPECT_EQ(norvel_config::apply_string_case(to_case, "_-_ ./", std::nullopt), "")
        << norvel_config::string_case_name(to_case);
  }
}

}  // namespace

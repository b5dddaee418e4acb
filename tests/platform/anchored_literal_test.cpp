// Plain literals between text anchors: which expressions take the literal form, and that its
// answers are the regex engine's on the same texts (the engine is asked through `find`).
#include "platform/regex/anchored_literal.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/regex/regex.hpp"

namespace {

using platform::regex::AnchoredLiteral;
using platform::regex::Regex;

// A pattern and the form expected of it; no value means that the pattern must not take the form.
struct FormCase {
  std::string pattern;
  std::optional<AnchoredLiteral> literal;
};

TEST(AnchoredLiteral, OnlyLiteralsBetweenTextAnchorsTakeTheForm) {
  // The expected bytes are what the pattern matches, not how it is written: `\[` gives one
  // bracket, and `\x{1F600}` gives the character's UTF-8 bytes. `\A` and `\z` set the same two
  // flags as `^` and `$`.
  const std::vector<FormCase> cases = {
      {"5$", AnchoredLiteral{"5", false, true}},
      {"^-", AnchoredLiteral{"-", true, false}},
      {"^99999$", AnchoredLiteral{"99999", true, true}},
      {"^\\[$", AnchoredLiteral{"[", true, true}},
      {"\\Afoo\\z", AnchoredLiteral{"foo", true, true}},
      {"caf\u00e9", AnchoredLiteral{"caf\u00e9", false, false}},
      {"\\x{1F600}$", AnchoredLiteral{"\U0001F600", false, true}},
      {"", AnchoredLiteral{"", false, false}},
      {"^$", AnchoredLiteral{"", true, true}},
      {"$", AnchoredLiteral{"", false, true}},
      // anything more goes to the engine
      {"(?m)^a$", std::nullopt},  // line anchors
      {"a$\n", std::nullopt},
      {"^^a", std::nullopt},
      {"a^", std::nullopt},
      {"$a", std::nullopt},
      {"(?i)a", std::nullopt},  // a folded letter is a class
      {"a.", std::nullopt},
      {"ab?", std::nullopt},
      {"a|b", std::nullopt},
      {"(a)", std::nullopt},
      {"\\bfoo", std::nullopt},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    const auto regex = Regex::compile(c.pattern);
    ASSERT_TRUE(regex.has_value());
    const auto literal = platform::regex::anchored_literal(regex->ast());
    // Must stop the test on a difference: past this line both sides have a value or neither has,
    // so the one check of `literal` below also covers reading `c.literal`.
    ASSERT_EQ(literal.has_value(), c.literal.has_value());
    if (!literal) continue;
    EXPECT_EQ(literal->bytes, c.literal->bytes);
    EXPECT_EQ(literal->at_start, c.literal->at_start);
    EXPECT_EQ(literal->at_end, c.literal->at_end);
  }
}

TEST(AnchoredLiteral, AgreesWithTheEngine) {
  // Each combination of the two anchors occurs, with a literal and with an empty one, since an
  // empty literal matches at a position and not on bytes.
  const std::vector<std::string> patterns = {"5$", "^-", "^99999$", "^,$", "ab",      "^ab",   "ab$",
                                             "^$", "",   "$",       "^",   "\u00e9$", "\u00e9"};
  const std::vector<std::string> texts = {"",
                                          "5",
                                          "15",
                                          "51",
                                          "-1",
                                          "1-",
                                          "99999",
                                          "999999",
                                          ",",
                                          " ,",
                                          "ab",
                                          "xaby",
                                          "ab\n",
                                          "\nab",
                                          "a\nb",
                                          "caf\u00e9",
                                          "\u00e9t\u00e9",
                                          "\xc3",
                                          "\xff\xc3\xa9",
                                          "ab\xff"};
  for (const std::string& pattern : patterns) {
    const auto regex = Regex::compile(pattern);
    ASSERT_TRUE(regex.has_value()) << pattern;
    // Without this check a pattern that lost the form would still pass below, with the engine
    // compared to itself.
    ASSERT_TRUE(platform::regex::anchored_literal(regex->ast()).has_value()) << pattern;
    for (const std::string& text : texts) {
      // Compares only whether there is a match, not where it lies.
      EXPECT_EQ(regex->is_match(text), regex->find(text).has_value()) << pattern << " on '" << text << "'";
    }
  }
}

}  // namespace

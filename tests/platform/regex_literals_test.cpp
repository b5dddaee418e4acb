#include "platform/regex/literals.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/regex/parser.hpp"

namespace {

using platform::regex::PrefixLiteral;

// The literals of a pattern as "text" (exact) or "text…" (a prefix only); "unbounded" when
// there is no finite set.
std::vector<std::string> literals_of(const std::string& pattern) {
  auto ast = platform::regex::parse_regex(pattern);
  if (!ast) {
    ADD_FAILURE() << pattern << ": " << ast.error().display();
    return {};
  }
  const auto set = platform::regex::prefix_literals(*ast);
  if (!set) return {"unbounded"};
  std::vector<std::string> out;
  for (const PrefixLiteral& literal : *set) out.push_back(literal.bytes + (literal.exact ? "" : "…"));
  return out;
}

TEST(RegexLiterals, Table) {
  struct Case {
    std::string pattern;
    std::vector<std::string> literals;
  };
  const std::vector<Case> cases = {
      {"foo", {"foo"}},
      {"foo|bar", {"foo", "bar"}},
      {"a*", {"a…", ""}},
      {"a*b", {"a…", "b"}},
      {"a?b", {"ab", "b"}},
      {"[a-z]+", {"unbounded"}},
      {"[ab]c", {"ac", "bc"}},
      {"x[a-z]", {"x…"}},
      {"^foo$", {"foo"}},
      {"\\bBaseModel\\b", {"BaseModel"}},
      {"Settings$", {"Settings"}},
      {"metadata\\.create_all$", {"metadata.create_all"}},
      {"extra\\s*=\\s*[\"']forbid[\"']", {"extra…"}},
      {"a+", {"a…"}},
      {"(ab){2}", {"abab"}},
      {"(ab){2,3}", {"abab…"}},
      {"a{12}", {"aaaaaaaaaa…"}},
      {"(?i)ab", {"AB", "Ab", "aB", "ab"}},
      {".*foo", {"…"}},  // anything may begin a match
      {"(foo|bar)baz", {"foobaz", "barbaz"}},
      {"(foo|b.r)baz", {"foobaz", "b…"}},
      {"", {""}},
      {"[^\\x00-\\x{10FFFF}]", {}},
      {"(?-u)caf\u00e9", {"caf\u00e9"}},
  };
  for (const Case& c : cases) EXPECT_EQ(literals_of(c.pattern), c.literals) << c.pattern;
}

TEST(RegexLiterals, LongLiteralsAreCutOnCharacterBoundaries) {
  // 99 ASCII bytes then a two-byte letter: the cut at 100 bytes would split it
  const std::string pattern = std::string(99, 'a') + "\u00e9z";
  const auto literals = literals_of(pattern);
  ASSERT_EQ(literals.size(), 1u);
  EXPECT_EQ(literals[0], std::string(99, 'a') + "…");
}

TEST(RegexLiterals, LargeSetsShrinkToShorterPrefixesOrBecomeUnbounded) {
  // 4 × 4 × 4 × 4 × 4 = 1024 exact literals: cut to prefixes until at most 250 remain
  const auto shrunk = literals_of("[abcd][abcd][abcd][abcd][abcd]");
  EXPECT_LE(shrunk.size(), 250u);
  EXPECT_GT(shrunk.size(), 1u);
  for (const std::string& literal : shrunk) EXPECT_TRUE(literal.ends_with("…")) << literal;
  // 300 alternatives that differ in their first byte cannot be shrunk below 300
  std::string alternatives;
  for (int i = 0; i < 300; ++i) {
    if (i > 0) alternatives += "|";
    alternatives += "\\x{" + std::to_string(1000 + i) + "}x";
  }
  EXPECT_EQ(literals_of(alternatives), std::vector<std::string>{"unbounded"});
}

}  // namespace

// The rule regex dialect over RE2: matches on Unicode text, refusals, nesting limit, linear time.
#include "platform/regex/regex.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::regex::Regex;
using platform::regex::RegexError;

struct MatchCase {
  std::string pattern;
  std::string text;
  bool matches;
};

TEST(RegexDialect, MatchesAsTheDialectMeansOnUnicodeText) {
  const std::vector<MatchCase> cases = {
      // Perl classes are Unicode-aware, and ASCII-only under (?-u)
      {"^\\d$", "\u0663", true},
      {"(?-u)^\\d$", "\u0663", false},
      {"(?-u)^\\d$", "3", true},
      {"^\\w+$", "\u00e9t\u00e9_1", true},
      {"(?-u)\\w", "\u00e9", false},
      {"^\\s$", "\u00a0", true},
      {"(?-u)\\s", "\u00a0", false},
      {"^\\D$", "\u00e9", true},
      // Unicode classes and properties
      {"^\\p{Greek}+$", "\u03b1\u03b2", true},
      {"\\P{Greek}", "\u03b1", false},
      {"^\\pL$", "\u0436", true},
      {"^\\p{Lu}$", "\u0436", false},
      {"(?i)^\\p{Lu}$", "\u0436", true},
      {"^\\p{sc=Cyrillic}$", "\u0436", true},
      {"^\\p{White_Space}$", "\u3000", true},
      // case folding is Unicode simple folding, ASCII only under (?-u)
      {"(?i)^k$", "\u212a", true},
      {"(?i-u)^k$", "\u212a", false},
      {"(?i-u)^k$", "K", true},
      {"(?i)^\u00e9$", "\u00c9", true},
      {"(?i)[^a]", "A", false},
      // literals outside ASCII are plain code points, also in byte mode
      {"(?-u)\u00e9", "caf\u00e9", true},
      {"\\x{1F600}", "\U0001F600", true},
      {"^\\u00E9$", "\u00e9", true},
      // flags: dot, multi-line anchors, verbose mode, scoped groups
      {"a.b", "a\nb", false},
      {"(?s)a.b", "a\nb", true},
      {"^b", "a\nb", false},
      {"(?m)^b$", "a\nb\nc", true},
      {"a$", "a\n", false},
      {"(?x) a  b  # a comment\n c", "abc", true},
      {"(?x)a\\ b", "a b", true},
      {"(?i:a)b", "AB", false},
      {"(?i:a)b", "Ab", true},
      {"a(?i)b|c", "C", true},
      // bracket classes: nesting, set operations, POSIX classes
      {"^[a-z&&[^aeiou]]+$", "bcd", true},
      {"^[a-z&&[^aeiou]]+$", "bad", false},
      {"^[\\w--\\d]$", "5", false},
      {"^[\\w--\\d]$", "x", true},
      {"^[a-c~~b-d]+$", "ad", true},
      {"^[a-c~~b-d]+$", "b", false},
      {"^[[:alpha:]]$", "\u00e9", false},
      {"^[[:^alpha:]]$", "1", true},
      {"^[]a]+$", "]a", true},
      {"^[a-]+$", "-a", true},
      {"^[.*+]+$", "*.+", true},
      {"^\\{\\}$", "{}", true},
      {"^a{2,3}$", "aaaa", false},
      {"^a{,2}$", "aa", true},
      {"x{", "x{", true},
      // named groups in both spellings
      {"(?P<first>a)(?<second>b)", "ab", true},
      // word boundaries: exact in ASCII; next to non-ASCII letters they are RE2's ASCII ones
      {"\\bfoo\\b", "a foo b", true},
      {"\\bfoo\\b", "afoo", false},
      {"(?-u)\\bfoo\\b", "a foo b", true},
      {"\\b\u00e9t\u00e9\\b", "\u00e9t\u00e9", false},
      {"\\Bt\\B", "\u00e9t\u00e9", false},
  };
  for (const MatchCase& c : cases) {
    auto regex = Regex::compile(c.pattern);
    ASSERT_TRUE(regex.has_value()) << c.pattern << ": " << regex.error().display();
    EXPECT_EQ(regex->is_match(c.text), c.matches) << c.pattern << " on " << c.text << " as " << regex->re2_pattern();
  }
}

TEST(RegexDialect, GreedSwapAndLazyRepetitions) {
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"a+", 3}, {"a+?", 1}, {"(?U)a+", 1}, {"(?U)a+?", 3}, {"a{1,2}?", 1}, {"a*", 3},
  };
  for (const auto& [pattern, length] : cases) {
    auto regex = Regex::compile(pattern);
    ASSERT_TRUE(regex.has_value()) << pattern;
    auto found = regex->find("aaa");
    ASSERT_TRUE(found.has_value()) << pattern;
    EXPECT_EQ(found->second - found->first, length) << pattern;
  }
  auto word = Regex::compile("\\w+");
  EXPECT_EQ(word->find("  \u00e9t\u00e9 x", 0), (std::pair<std::size_t, std::size_t>{2, 7}));
  EXPECT_EQ(word->find("  \u00e9t\u00e9 x", 7), (std::pair<std::size_t, std::size_t>{8, 9}));
  EXPECT_EQ(word->find("ab", 3), std::nullopt);
}

TEST(RegexDialect, RefusalsNameTheReason) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"(", "regex parse error at byte 0: unclosed group"},
      {"a)", "regex parse error at byte 1: unopened group"},
      {"[a", "regex parse error at byte 0: unclosed character class"},
      {"*a", "regex parse error at byte 0: repetition operator missing expression"},
      {"a{3,2}", "regex parse error at byte 1: invalid repetition count range, the start must be <= the end"},
      {"a{1001}", "regex parse error at byte 2: repetition count above 1000 cannot be expressed"},
      {"[z-a]", "regex parse error at byte 1: invalid character class range, the start must be <= the end"},
      {"(?=a)", "regex parse error at byte 0: look-around, including look-ahead and look-behind, is not supported"},
      {"(?<!a)b", "regex parse error at byte 0: look-around, including look-ahead and look-behind, is not supported"},
      {"(a)\\1", "regex parse error at byte 3: backreferences are not supported"},
      {"(?z)a", "regex parse error at byte 2: unrecognized flag"},
      {"(?ii)a", "regex parse error at byte 3: duplicate flag"},
      {"(?-)a", "regex parse error at byte 3: flag negation without flags"},
      {"(?)a", "regex parse error at byte 2: empty flag group"},
      {"(?R)a", "regex parse error at byte 2: the CRLF flag `R` is not supported"},
      {"(?P<n>a)(?<n>b)", "regex parse error at byte 11: duplicate capture group name `n`"},
      {"(?<1a>b)",
       "regex parse error at byte 3: capture group names may only hold ASCII letters, digits and `_`, and may not start with a digit"},
      {"\\p{Nope}", "regex parse error at byte 0: unknown Unicode property `Nope`"},
      {"\\q", "regex parse error at byte 0: unrecognized escape sequence"},
      {"\\<a", "regex parse error at byte 0: the word boundary assertions \\< and \\> are not supported"},
      {"\\b{start}a", "regex parse error at byte 0: the word boundary assertions \\b{...} are not supported"},
      {"[\\b]", "regex parse error at byte 1: assertions cannot appear in a character class"},
      {"\\x{D800}", "regex parse error at byte 0: hexadecimal escape is not a Unicode scalar value"},
      {"[[:nope:]]", "regex parse error at byte 1: invalid ASCII class name"},
      // byte mode may not produce something that matches invalid UTF-8
      {"(?-u).", "regex parse error at byte 5: `.` without Unicode mode can match invalid UTF-8"},
      {"(?-u)\\xFF",
       "regex parse error at byte 5: a byte escape above \\x7F without Unicode mode can match invalid UTF-8"},
      {"(?-u)[^a]", "regex parse error at byte 5: a negated class without Unicode mode can match invalid UTF-8"},
      {"(?-u)\\W", "regex parse error at byte 5: a negated Perl class without Unicode mode can match invalid UTF-8"},
      {"(?-u)[\u00e9]",
       "regex parse error at byte 6: a non-ASCII class item without Unicode mode can match invalid UTF-8"},
      {"(?-u)\\pL", "regex parse error at byte 5: Unicode classes need Unicode mode"},
      {"(?:\\w{1000}){1000}", "Compiled regex exceeds size limit of 10485760 bytes."},
  };
  for (const auto& [pattern, message] : cases) {
    auto regex = Regex::compile(pattern);
    ASSERT_FALSE(regex.has_value()) << pattern << " became " << regex->re2_pattern();
    EXPECT_EQ(regex.error().display(), message) << pattern;
  }
  EXPECT_EQ(Regex::compile("(").error().kind, RegexError::Kind::Syntax);
  EXPECT_EQ(Regex::compile("\\pL{1000}").error().kind, RegexError::Kind::SizeLimit);
}

TEST(RegexDialect, NestingLimit) {
  const std::string ok = std::string(250, '(') + "a" + std::string(250, ')');
  EXPECT_TRUE(Regex::compile(ok).has_value());
  const std::string deep = std::string(251, '(') + "a" + std::string(251, ')');
  EXPECT_EQ(Regex::compile(deep).error().display(),
            "regex parse error at byte 250: nesting deeper than the limit of 250");
  // stacked repetitions count as nesting too ("??" is one lazy repetition)
  EXPECT_TRUE(Regex::compile("a" + std::string(500, '?')).has_value());
  EXPECT_FALSE(Regex::compile("a" + std::string(502, '?')).has_value());
}

TEST(RegexDialect, LinearTimeOnPathologicalInput) {
  // catastrophic for a backtracking engine; linear here
  auto regex = Regex::compile("(a+)+$");
  ASSERT_TRUE(regex.has_value());
  EXPECT_FALSE(regex->is_match(std::string(100000, 'a') + "!"));
}

TEST(RegexDialect, EmptyPatternMatchesEverything) {
  auto regex = Regex::compile("");
  ASSERT_TRUE(regex.has_value());
  EXPECT_TRUE(regex->is_match(""));
  EXPECT_TRUE(regex->is_match("anything"));
}

}  // namespace

/*
 * Checks a matcher for many literal patterns in its two kinds of search: every overlapping
 * occurrence, and matches chosen by earliest start and then by place in the pattern list. Fixed
 * cases pin exact results, and random short inputs are compared with plain substring scans that
 * report in the order expected of the automaton. A match is a pattern's index in the list with a
 * start and an end in bytes, the end being one past the last byte.
 */
#include "platform/regex/literal_automaton.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using platform::regex::LiteralAutomaton;
using Match = LiteralAutomaton::Match;

LiteralAutomaton build(const std::vector<std::string>& patterns) {
  auto automaton = LiteralAutomaton::build(patterns);
  EXPECT_TRUE(automaton.has_value());
  return std::move(*automaton);
}

std::vector<Match> overlapping(const LiteralAutomaton& automaton, std::string_view text) {
  std::vector<Match> matches;
  automaton.for_each_overlapping(text, [&](const Match& m) { matches.push_back(m); });
  return matches;
}

// Every occurrence of every pattern, by brute force, in the automaton's order: by end, then
// longer first, then lower index.
std::vector<Match> brute_overlapping(const std::vector<std::string>& patterns, std::string_view text) {
  std::vector<Match> matches;
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    // Adding on the left keeps the unsigned sizes from wrapping when the pattern is longer than
    // the text: 4 <= 2 just ends the loop.
    for (std::size_t s = 0; s + patterns[p].size() <= text.size(); ++s) {
      if (text.substr(s, patterns[p].size()) == patterns[p]) {
        matches.push_back(Match{static_cast<std::uint32_t>(p), s, s + patterns[p].size()});
      }
    }
  }
  // With equal ends the smaller start is the longer match: in "ushers", "she" (1 to 4) comes
  // before "he" (2 to 4). Duplicate patterns tie on both and fall to the index.
  std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
    if (a.end != b.end) return a.end < b.end;
    if (a.start != b.start) return a.start < b.start;
    return a.pattern < b.pattern;
  });
  return matches;
}

// The leftmost-first match from `from`: earliest start, then the pattern given first.
std::optional<Match> brute_leftmost_first(const std::vector<std::string>& patterns, std::string_view text,
                                          std::size_t from) {
  for (std::size_t s = from; s < text.size(); ++s) {
    // Returning at the first hit lets list order outrank length: with "ab" before "abcd", the text
    // "abcd" gives 0 to 2.
    for (std::size_t p = 0; p < patterns.size(); ++p) {
      if (text.substr(s).starts_with(patterns[p])) {
        return Match{static_cast<std::uint32_t>(p), s, s + patterns[p].size()};
      }
    }
  }
  return std::nullopt;
}

TEST(LiteralAutomaton, OverlappingReportsEveryOccurrence) {
  const std::vector<std::string> patterns = {"he", "she", "his", "hers"};
  const auto automaton = build(patterns);
  EXPECT_EQ(overlapping(automaton, "ushers"), (std::vector<Match>{{1, 1, 4}, {0, 2, 4}, {3, 2, 6}}));
  EXPECT_EQ(overlapping(automaton, "xyz"), std::vector<Match>{});
}

TEST(LiteralAutomaton, LeftmostFirstPrefersEarliestStartThenListOrder) {
  struct Case {
    std::vector<std::string> patterns;
    std::string text;
    std::vector<Match> matches;
  };
  // In "abce" the attempt at "abcd" breaks off at the "e", yet "bc" inside it must still be found
  // at 1 to 3. In "aaa" each search goes on from the end of the last match.
  const std::vector<Case> cases = {
      {{"abcd", "bc"}, "abcd", {{0, 0, 4}}},
      {{"abcd", "bc"}, "abce", {{1, 1, 3}}},
      {{"ab", "abcd"}, "abcd", {{0, 0, 2}}},
      {{"abcd", "ab"}, "abcd", {{0, 0, 4}}},
      {{"abcd", "ab"}, "abcx", {{1, 0, 2}}},
      {{"a", "aaaa"}, "aaa", {{0, 0, 1}, {0, 1, 2}, {0, 2, 3}}},
      {{"noqa", "zarvek:"}, "x  # noqa zarvek: y", {{0, 5, 9}, {1, 10, 17}}},
  };
  for (const Case& c : cases) {
    const auto automaton = build(c.patterns);
    EXPECT_EQ(automaton.find_all_leftmost_first(c.text), c.matches) << c.text;
  }
}

TEST(LiteralAutomaton, AgreesWithBruteForceOnRandomInputs) {
  // The fixed seed gives the same inputs on every run, so a failing round can be repeated.
  std::mt19937 random(99);
  for (int round = 0; round < 500; ++round) {
    std::vector<std::string> patterns(1 + random() % 6);
    for (std::string& p : patterns) {
      for (std::size_t i = 1 + random() % 4; i > 0; --i) p.push_back("abc"[random() % 3]);
    }
    std::string text;
    // Patterns use only a, b and c, so a "d" in the text breaks off whatever match is under way.
    for (std::size_t i = random() % 60; i > 0; --i) text.push_back("abcd"[random() % 4]);
    const auto automaton = build(patterns);
    EXPECT_EQ(overlapping(automaton, text), brute_overlapping(patterns, text));
    for (std::size_t from = 0; from <= text.size(); from += 7) {
      EXPECT_EQ(automaton.find_leftmost_first(text, from), brute_leftmost_first(patterns, text, from)) << text;
    }
  }
}

TEST(LiteralAutomaton, BytesOutsideAsciiAndDuplicates) {
  const std::vector<std::string> patterns = {"\xc3\xa9t\xc3\xa9", "t", "t"};
  const auto automaton = build(patterns);
  // Offsets count bytes: each accented letter takes two, so "t" lies at 2 to 3 and the whole
  // pattern at 0 to 5. Both copies of "t" are reported.
  EXPECT_EQ(overlapping(automaton, "\xc3\xa9t\xc3\xa9"), (std::vector<Match>{{1, 2, 3}, {2, 2, 3}, {0, 0, 5}}));
}

TEST(LiteralAutomaton, EmptyPatternIsRefused) {
  const std::vector<std::string> patterns = {"a", ""};
  const auto automaton = LiteralAutomaton::build(patterns);
  ASSERT_FALSE(automaton.has_value());
  EXPECT_EQ(automaton.error().display(), "pattern 1 is empty");
  EXPECT_TRUE(LiteralAutomaton::build(std::vector<std::string>{}).has_value());
}

}  // namespace

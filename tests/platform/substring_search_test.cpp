/*
 * Checks a searcher, built from one needle, that looks for it forwards, backwards and in all its
 * places in a text. Fixed cases pin the results and bounds, then random texts compare it with
 * std::string's find and rfind. A search without a match gives nullopt, or an empty list from
 * find_all.
 */
#include "platform/text/substring_search.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using platform::SubstringSearcher;

TEST(SubstringSearch, FindFindAllAndFindLast) {
  struct Case {
    std::string needle;
    std::string text;
    std::vector<std::size_t> all;
    std::optional<std::size_t> last;  // ending at or before the text's end
  };
  // Matches do not overlap: "aa" in "aaaa" is found at 0 and 2, not at 1. Offsets count bytes, so
  // the two-byte letter at 3 puts the next one at 6.
  const std::vector<Case> cases = {
      {"aa", "aaaa", {0, 2}, 2},      {"abc", "ab", {}, std::nullopt}, {"x", "", {}, std::nullopt},
      {"*/", "a */ b */", {2, 7}, 7}, {"ab", "xabxab", {1, 4}, 4},     {"\xc3\xa9", "caf\xc3\xa9 \xc3\xa9", {3, 6}, 6},
  };
  for (const Case& c : cases) {
    const SubstringSearcher searcher(c.needle);
    EXPECT_EQ(searcher.find_all(c.text), c.all) << c.needle << " in " << c.text;
    EXPECT_EQ(searcher.find(c.text), c.all.empty() ? std::nullopt : std::optional(c.all.front())) << c.needle;
    EXPECT_EQ(searcher.find_last(c.text, c.text.size()), c.last) << c.needle;
  }
}

TEST(SubstringSearch, BoundsOfFromAndEnd) {
  const SubstringSearcher searcher("ab");
  EXPECT_EQ(searcher.find("abab", 1), 2u);
  EXPECT_EQ(searcher.find("abab", 3), std::nullopt);
  // A start past the end of the text finds nothing.
  EXPECT_EQ(searcher.find("abab", 9), std::nullopt);
  EXPECT_EQ(searcher.find_last("abab", 3), 0u);  // the second occurrence ends after 3
  EXPECT_EQ(searcher.find_last("abab", 1), std::nullopt);
  EXPECT_EQ(searcher.find_last("abab", 100), 2u);
}

TEST(SubstringSearch, AgreesWithStringFindOnRandomTexts) {
  // The fixed seed repeats the same texts in each run.
  std::mt19937 random(7);
  for (int round = 0; round < 2000; ++round) {
    std::string text, needle;
    for (std::size_t i = random() % 40; i > 0; --i) text.push_back("ab\n"[random() % 3]);
    for (std::size_t i = 1 + random() % 3; i > 0; --i) needle.push_back("ab\n"[random() % 3]);
    const std::size_t end = text.empty() ? 0 : random() % (text.size() + 1);
    const SubstringSearcher searcher(needle);
    const std::size_t first = text.find(needle);
    EXPECT_EQ(searcher.find(text), first == std::string::npos ? std::nullopt : std::optional(first));
    // rfind takes the last allowed start, not an end: end 3 with a two-byte needle allows starts
    // up to 1. The size check keeps the unsigned subtraction from wrapping.
    const std::size_t last = end < needle.size() ? std::string::npos : text.rfind(needle, end - needle.size());
    EXPECT_EQ(searcher.find_last(text, end), last == std::string::npos ? std::nullopt : std::optional(last))
        << needle << " in " << text << " before " << end;
  }
}

}  // namespace

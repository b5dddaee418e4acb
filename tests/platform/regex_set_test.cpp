// Expression sets cut into parts: the answers do not depend on where the cuts fall or on a part
// being halved to fit its memory, and an expression too large on its own is refused, left out,
// or asked of the owner's matcher.
#include "platform/regex/regex_set.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using platform::regex::RegexSet;
using platform::regex::SetLimits;

const std::vector<std::string> kExpressions = {
    "a.*", "b", "(?:.*/)?c[^/]*", ".*d", "e|f", "a[0-9]+", ".*/x/.*", "[^/]*\\.py", "ab", ".*",
};

struct MatchCase {
  std::string text;
  std::vector<std::size_t> expected;
};

const std::vector<MatchCase> kCases = {
    {"a", {0, 9}}, {"ab", {0, 9, 8}},    {"a12", {0, 5, 9}}, {"src/cat", {2, 9}}, {"ad", {0, 3, 9}},
    {"f", {4, 9}}, {"q/x/y.py", {6, 9}}, {"y.py", {7, 9}},   {"", {9}},
};

std::vector<std::size_t> matching(const RegexSet& set, const std::string& text) {
  std::vector<std::size_t> out;
  const bool any = set.matching(text, out);
  EXPECT_EQ(any, !out.empty()) << text;
  EXPECT_EQ(set.any_match(text), any) << text;
  return out;
}

TEST(RegexSet, AnswersDoNotDependOnHowTheListIsCut) {
  std::vector<SetLimits> cuts(4);
  cuts[1].expressions_per_set = 1;
  cuts[2].expressions_per_set = 3;
  // too little memory for more than a few of them together: parts are halved until they fit
  cuts[3].memory_in_all = 6 << 10;
  cuts[3].memory_per_set_at_least = 6 << 10;
  for (const SetLimits& limits : cuts) {
    auto set = RegexSet::compile(kExpressions, limits);
    ASSERT_TRUE(set.has_value()) << set.error().message;
    EXPECT_EQ(set->size(), kExpressions.size());
    EXPECT_TRUE(set->left_out().empty());
    for (const MatchCase& c : kCases) {
      std::vector<std::size_t> expected = c.expected;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(matching(*set, c.text), expected) << c.text << " per set " << limits.expressions_per_set;
    }
  }
}

TEST(RegexSet, AnEmptyListMatchesNothing) {
  auto set = RegexSet::compile({});
  ASSERT_TRUE(set.has_value());
  EXPECT_TRUE(set->empty());
  EXPECT_TRUE(matching(*set, "").empty());
}

TEST(RegexSet, ARefusedExpressionIsNamedByItsPosition) {
  auto set = RegexSet::compile({"a", "b", "(", "c"}, SetLimits{.expressions_per_set = 2});
  ASSERT_FALSE(set.has_value());
  EXPECT_EQ(set.error().index, 2u);
  EXPECT_NE(set.error().message.find("missing )"), std::string::npos) << set.error().message;
}

TEST(RegexSet, AnExpressionTooLargeAloneIsRefusedOrLeftOut) {
  const std::vector<std::string> expressions = {"a", "[^/]{200}", "b"};
  SetLimits limits{.memory_in_all = 6 << 10, .memory_per_set_at_least = 6 << 10};
  auto refused = RegexSet::compile(expressions, limits);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().index, 1u);
  EXPECT_EQ(refused.error().message, "the expression is too large to compile");

  limits.leave_out_too_large = true;
  auto set = RegexSet::compile(expressions, limits);
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(std::vector<std::size_t>(set->left_out().begin(), set->left_out().end()), std::vector<std::size_t>{1});
  EXPECT_EQ(matching(*set, "a"), std::vector<std::size_t>{0});
  EXPECT_EQ(matching(*set, "b"), std::vector<std::size_t>{2});
  EXPECT_TRUE(matching(*set, std::string(200, 'x')).empty());
}

// With the owner's matcher, an expression too large for the library is asked through it, and
// nothing is left out; the expressions that the library compiled are never asked of it.
TEST(RegexSet, TheOwnersMatcherAnswersForWhatTheLibraryCannotCompile) {
  const std::vector<std::string> expressions = {"a", "[^/]{200}", "b"};
  std::vector<std::pair<std::size_t, std::size_t>> asked;
  const auto ask_each = [&](std::size_t first, std::size_t count, std::string_view text,
                            std::vector<std::size_t>* out) {
    asked.emplace_back(first, count);
    const bool hit = text.size() == 200 && text.find('/') == std::string_view::npos;
    if (hit && out != nullptr) out->push_back(first);
    return hit;
  };
  auto set =
      RegexSet::compile(expressions, SetLimits{.memory_in_all = 6 << 10, .memory_per_set_at_least = 6 << 10}, ask_each);
  ASSERT_TRUE(set.has_value()) << set.error().message;
  EXPECT_TRUE(set->left_out().empty());
  EXPECT_EQ(set->size(), 3u);
  EXPECT_EQ(matching(*set, std::string(200, 'x')), std::vector<std::size_t>{1});
  EXPECT_EQ(matching(*set, "a"), std::vector<std::size_t>{0});
  EXPECT_EQ(matching(*set, "b"), std::vector<std::size_t>{2});
  EXPECT_TRUE(matching(*set, std::string(199, 'x')).empty());
  for (const auto& [first, count] : asked) {
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(count, 1u);
  }
  EXPECT_FALSE(asked.empty());
}

}  // namespace

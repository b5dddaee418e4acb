// Deeply nested code and patterns are walked without recursion: everything here runs on a
// thread with a small stack, as a worker thread of the scanner would.
#include <gtest/gtest.h>

#include <string>

#include "norvel-core/node_equal.hpp"
#include "pattern_fixture.hpp"
#include "support/small_stack.hpp"

namespace {

using norvel_language::SupportLang;
using zarvek_test::kSmallStack;
using zarvek_test::run_with_small_stack;

std::string nested(int depth, const std::string& inner) {
  return std::string(depth, '[') + inner + std::string(depth, ']');
}

std::size_t count_matches(const pattern_fixture::Pattern& pattern, const pattern_fixture::SyntaxRoot& root) {
  std::size_t count = 0;
  for (auto node : norvel_core::pre_order(root.root())) {
    if (pattern_fixture::match_at(pattern, node)) ++count;
  }
  return count;
}

TEST(DeepInput, HundredThousandNestedBracketsAreMatchedOnASmallStack) {
  run_with_small_stack(kSmallStack, [] {
    constexpr int kDepth = 100000;
    const std::string side = nested(kDepth, "x");
    const auto root = pattern_fixture::parse(SupportLang::JavaScript, side + " == " + side);
    EXPECT_EQ(count_matches(pattern_fixture::compile(SupportLang::JavaScript, "[$A]"), root), 2u * kDepth);
    // equality of the two sides walks both trees to the bottom
    EXPECT_EQ(count_matches(pattern_fixture::compile(SupportLang::JavaScript, "$A == $A"), root), 1u);
    const auto different = pattern_fixture::parse(SupportLang::JavaScript, side + " == " + nested(kDepth, "y"));
    EXPECT_EQ(count_matches(pattern_fixture::compile(SupportLang::JavaScript, "$A == $A"), different), 0u);
  });
}

TEST(DeepInput, DeepPatternsCompileAndMatchOnASmallStack) {
  run_with_small_stack(kSmallStack, [] {
    constexpr int kDepth = 20000;
    const auto pattern = pattern_fixture::compile(SupportLang::JavaScript, nested(kDepth, "$A"));
    EXPECT_GE(pattern.internal_depth(), static_cast<std::uint32_t>(kDepth));
    const pattern_fixture::Pattern copy = pattern;
    EXPECT_EQ(copy.nodes().size(), pattern.nodes().size());
    // tried at the four outermost arrays: $A takes the array left at the pattern's bottom,
    // or the element of the innermost array, which must then hold exactly one
    const auto matches_at_top = [&](const std::string& code) {
      const auto root = pattern_fixture::parse(SupportLang::JavaScript, code);
      std::string outcome;
      for (int level = 0; level < 4; ++level) {
        outcome += pattern_fixture::match_at(pattern, pattern_fixture::find_kind(root, "array", level)) ? 'x' : '-';
      }
      return outcome;
    };
    EXPECT_EQ(matches_at_top(nested(kDepth + 2, "x, y")), "xx--");
    EXPECT_EQ(matches_at_top(nested(kDepth + 2, "x")), "xxx-");
  });
}

}  // namespace

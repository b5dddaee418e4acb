// JSON values compared as values: key order, repeated keys, number kinds.
#include "platform/json/compare.hpp"

#include <gtest/gtest.h>

#include "platform/json/parse.hpp"

namespace {

// Parses pairs of JSON texts and asks json_equal about them in both orders, so a comparison that
// notices a difference from one side only fails here.
TEST(JsonEqual, ComparesValuesNotText) {
  // Number kinds count: 1 is an integer and 1.0 a floating point number, so they differ, while 1e0
  // and 1.0 are both floating point. 18446744073709551615 and -1 share the same 64 bits, yet must
  // not be equal.
  const std::vector<std::tuple<const char*, const char*, bool>> cases = {
      {R"({"a":1,"b":[true,null]})", R"({ "b" : [true, null], "a" : 1 })", true},
      {R"({"a":1})", R"({"a":1,"b":2})", false},
      {R"({"a":1,"a":2})", R"({"a":2})", true},
      {"[1,2]", "[2,1]", false},
      {"1", "1.0", false},
      {"1e0", "1.0", true},
      {"-1", "-1", true},
      {"18446744073709551615", "-1", false},
      {R"("x")", R"("x")", true},
      {R"("x")", R"("y")", false},
      {"null", "false", false},
      {"[]", "{}", false},
  };
  for (const auto& [a, b, equal] : cases) {
    const auto left = platform::json::parse_json(a);
    const auto right = platform::json::parse_json(b);
    ASSERT_TRUE(left && right) << a << " " << b;
    EXPECT_EQ(platform::json::json_equal(*left, *right), equal) << a << " vs " << b;
    EXPECT_EQ(platform::json::json_equal(*right, *left), equal) << b << " vs " << a;
  }
}

}  // namespace

// Extension time limits: from the environment, defaults, huge limits, and their texts.
#include "zarvek-ext/timeouts.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace {

using zarvek_ext::ExtensionTimeouts;
using zarvek_ext::LimitSeconds;

// An absent value means the variable is not set, which is a different input from an empty string,
// though both lead to the defaults.
struct TimeoutCase {
  std::optional<std::string> value;
  std::optional<std::uint64_t> seconds;  // none: the defaults
};

// The accepted form is one optional plus sign followed by decimal digits, with nothing before or
// after. Leading zeros do not change the base, so `007` is 7. A number one past the 64-bit maximum
// gives the defaults and is not cut down to the maximum.
TEST(ExtensionTimeouts, VariableReplacesBothLimitsOrGivesTheDefaults) {
  const TimeoutCase cases[] = {
      {std::nullopt, std::nullopt},
      {"30", 30},
      {"+30", 30},
      {"0", 0},
      {"007", 7},
      {"18446744073709551615", std::numeric_limits<std::uint64_t>::max()},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"-5", std::nullopt},
      {"++5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"30s", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& c : cases) {
    const ExtensionTimeouts got = zarvek_ext::extension_timeouts_from(c.value);
    // This tests whether a number is expected, not whether it is nonzero, so `0` must give two
    // limits of zero and not the defaults.
    const ExtensionTimeouts want = c.seconds ? ExtensionTimeouts{LimitSeconds(*c.seconds), LimitSeconds(*c.seconds)}
                                             : ExtensionTimeouts{};
    EXPECT_EQ(got, want) << (c.value ? *c.value : "<unset>");
  }
  // The table compares with a default-built ExtensionTimeouts and would pass whatever its numbers
  // were, so they are pinned here.
  EXPECT_EQ(ExtensionTimeouts{}.start_limit.count(), 120u);
  EXPECT_EQ(ExtensionTimeouts{}.request_limit.count(), 60u);
}

// The environment belongs to the whole process, so the variable is removed at the end and later
// tests do not inherit it.
TEST(ExtensionTimeouts, ReadFromTheEnvironment) {
  ::setenv("ZARVEK_EXTENSION_TIMEOUT", "+9", 1);
  EXPECT_EQ(zarvek_ext::read_extension_timeouts(), (ExtensionTimeouts{LimitSeconds(9), LimitSeconds(9)}));
  ::setenv("ZARVEK_EXTENSION_TIMEOUT", "9\xFF", 1);  // not UTF-8
  EXPECT_EQ(zarvek_ext::read_extension_timeouts(), ExtensionTimeouts{});
  ::unsetenv("ZARVEK_EXTENSION_TIMEOUT");
  EXPECT_EQ(zarvek_ext::read_extension_timeouts(), ExtensionTimeouts{});
}

TEST(ExtensionTimeouts, HugeLimitsMeanNoDeadlineNeverAnExpiredOne) {
  const auto now = std::chrono::steady_clock::now();
  // A limit of zero is a deadline at this very moment; only an empty result means there is none.
  EXPECT_EQ(zarvek_ext::deadline_after(LimitSeconds(0), now), now);
  EXPECT_EQ(zarvek_ext::deadline_after(LimitSeconds(60), now), now + std::chrono::seconds(60));
  EXPECT_EQ(zarvek_ext::deadline_after(LimitSeconds(std::numeric_limits<std::uint64_t>::max()), now), std::nullopt);
  // the largest count of seconds that still fits in the clock, and one more
  const auto room = std::chrono::steady_clock::time_point::max() - now;
  // The cast drops the fraction, so this count fits and one more does not: with 10.7 seconds of
  // room, 10 fits and 11 is too many.
  const auto fits = std::chrono::duration_cast<std::chrono::seconds>(room).count();
  const auto last = zarvek_ext::deadline_after(LimitSeconds(static_cast<std::uint64_t>(fits)), now);
  ASSERT_TRUE(last.has_value());
  EXPECT_GT(*last, now);
  EXPECT_EQ(zarvek_ext::deadline_after(LimitSeconds(static_cast<std::uint64_t>(fits) + 1), now), std::nullopt);
}

TEST(ExtensionTimeouts, LimitTexts) {
  EXPECT_EQ(zarvek_ext::limit_text(LimitSeconds(120)), "120s");
  EXPECT_EQ(zarvek_ext::limit_text(LimitSeconds(1)), "1s");
  // Zero is written in nanoseconds, not as `0s`.
  EXPECT_EQ(zarvek_ext::limit_text(LimitSeconds(0)), "0ns");
}

}  // namespace

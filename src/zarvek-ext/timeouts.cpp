// Reading `ZARVEK_EXTENSION_TIMEOUT`, deadlines that never overflow, and limit texts.
#include "zarvek-ext/timeouts.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>
#include <limits>

#include "platform/text/utf8.hpp"

namespace zarvek_ext {

// Turns the variable's text into limits, and a limit into a deadline or a text. A text that is no
// plain count falls back to the defaults instead of failing the start, and a limit too large for
// the clock becomes a wait without a deadline.
ExtensionTimeouts extension_timeouts_from(std::optional<std::string_view> value) {
  if (!value) return {};
  std::string_view digits = *value;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return {};
  for (const char c : digits) {
    if (c < '0' || c > '9') return {};
  }
  std::uint64_t seconds = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seconds);
  // After the digit check only a count beyond 64 bits fails here: "18446744073709551616" gives the
  // defaults, one less is kept.
  if (error != std::errc() || end != digits.data() + digits.size()) return {};
  return ExtensionTimeouts{LimitSeconds(seconds), LimitSeconds(seconds)};
}

ExtensionTimeouts read_extension_timeouts() {
  // `getenv` needs a terminated string, which a string view does not promise.
  const std::string name(kTimeoutVariable);
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || !platform::is_valid_utf8(value)) return extension_timeouts_from(std::nullopt);
  return extension_timeouts_from(std::string_view(value));
}

std::optional<std::chrono::steady_clock::time_point> deadline_after(LimitSeconds limit,
                                                                    std::chrono::steady_clock::time_point now) {
  using Clock = std::chrono::steady_clock;
  using Rep = Clock::duration::rep;
  constexpr auto per_second =
      static_cast<std::uint64_t>(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)).count());
  const Rep elapsed = now.time_since_epoch().count();
  if (elapsed < 0) return std::nullopt;  // a steady clock never reads before its epoch
  const auto room = static_cast<std::uint64_t>(std::numeric_limits<Rep>::max() - elapsed);
  // Dividing the room keeps the product below from overflowing. With nanosecond ticks and 5
  // seconds elapsed, limits up to 9223372031 pass.
  if (limit.count() > room / per_second) return std::nullopt;
  return now + Clock::duration(static_cast<Rep>(limit.count() * per_second));
}

std::string limit_text(LimitSeconds limit) {
  if (limit.count() == 0) return "0ns";
  return fmt::format("{}s", limit.count());
}

}  // namespace zarvek_ext

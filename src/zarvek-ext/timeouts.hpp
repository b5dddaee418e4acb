// The two time limits of an extension process, `ZARVEK_EXTENSION_TIMEOUT`, and the deadlines
// and texts made from a limit.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarvek_ext {

// A limit in whole seconds; any unsigned 64-bit count is allowed.
using LimitSeconds = std::chrono::duration<std::uint64_t>;

struct ExtensionTimeouts {
  LimitSeconds start_limit{120};   // longest wait for the reply to "initialize"
  LimitSeconds request_limit{60};  // longest wait for the reply to every later request
  friend bool operator==(const ExtensionTimeouts&, const ExtensionTimeouts&) = default;
};

// How long an extension may go on running after its reply to "shutdown".
inline constexpr LimitSeconds kShutdownGrace{5};

inline constexpr std::string_view kTimeoutVariable = "ZARVEK_EXTENSION_TIMEOUT";

// The limits for a value of `ZARVEK_EXTENSION_TIMEOUT` (none: the variable is not set, or is
// not valid UTF-8): an unsigned decimal count of seconds, one leading "+" allowed, replaces
// both; anything else gives the defaults.
ExtensionTimeouts extension_timeouts_from(std::optional<std::string_view> value);
// The limits from the environment.
ExtensionTimeouts read_extension_timeouts();

// `now` plus `limit` on the monotonic clock; none when the sum cannot be represented, which
// means the wait has no deadline (never "already expired").
std::optional<std::chrono::steady_clock::time_point> deadline_after(
    LimitSeconds limit, std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// "120s", "1s"; a limit of zero is "0ns".
std::string limit_text(LimitSeconds limit);

}  // namespace zarvek_ext

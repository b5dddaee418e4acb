// The sentences of a start that the keeper did not report.
#include "platform/process/start_error.hpp"

#include <fmt/format.h>

#include <string>

#include "platform/process/child_process.hpp"

namespace platform {

namespace {

class KeeperStartCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "keeper start"; }
  std::string message(int value) const override {
    switch (static_cast<KeeperStartError>(value)) {
      case KeeperStartError::EndedUnreported: return "its keeper ended before it told whether it started";
      case KeeperStartError::Unreported:
        // The cast drops fractions of a second: a limit of 1500 ms would read as 1 s.
        return fmt::format("its keeper did not tell whether it started within {} s",
                           std::chrono::duration_cast<std::chrono::seconds>(kKeeperStartLimit).count());
    }
    // Reached for a value outside the enum, such as 0, which an `error_code` can still carry with
    // this category.
    return "unknown keeper start error";
  }
  std::error_condition default_error_condition(int value) const noexcept override {
    // This mapping lets a caller test for `std::errc::timed_out` without knowing this category;
    // other values match only their own condition.
    if (static_cast<KeeperStartError>(value) == KeeperStartError::Unreported) return std::errc::timed_out;
    return {value, *this};
  }
};

}  // namespace

// Categories compare by address, so every code must refer to this one instance for equal values to
// compare equal.
const std::error_category& keeper_start_category() {
  static const KeeperStartCategory category;
  return category;
}

std::error_code make_error_code(KeeperStartError error) { return {static_cast<int>(error), keeper_start_category()}; }

}  // namespace platform

// How the start of a child program fails on the keeper's side, beside the system's own errors
// (a program that cannot be executed, say, which the keeper reports as it got it): the keeper
// ended, or reported nothing in time, before it told whether the program started.
#pragma once

#include <system_error>
#include <type_traits>

namespace platform {

enum class KeeperStartError {
  EndedUnreported = 1,  // "its keeper ended before it told whether it started"
  Unreported,           // "its keeper did not tell whether it started within 30 s"; compares
                        // equal to std::errc::timed_out
};

const std::error_category& keeper_start_category();
std::error_code make_error_code(KeeperStartError error);

}  // namespace platform

template <>
struct std::is_error_code_enum<platform::KeeperStartError> : std::true_type {};

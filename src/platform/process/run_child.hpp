// Running a child process to its end within a time limit: its standard input empty (when
// piped), its piped standard output and standard error read together as they come, so that
// neither pipe can fill up and stall it, and the child killed when the limit passes first.
//
// Thread safety: each call owns its child; calls on different threads do not interact.
#pragma once

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <system_error>

#include "platform/process/child_process.hpp"

namespace platform {

struct FinishedChild {
  std::optional<int> exit_code;  // none when a signal ended it
  std::string output;            // standard output, when piped
  std::string errors;            // standard error, when piped
};

struct ChildRunError {
  enum class Kind {
    Start,     // the program could not be started: `code` says why
    TimedOut,  // the deadline passed; the child was killed and reaped
    Io,        // reading its output or waiting for it failed: `code` says why
  };
  Kind kind = Kind::Start;
  std::error_code code;
};

// Starts `command` and waits for it to end and close its pipes. A piped standard input is
// closed at once, so the child reads an empty input. No deadline: no time limit.
std::expected<FinishedChild, ChildRunError> run_child(const ChildCommand& command,
                                                      std::optional<std::chrono::steady_clock::time_point> deadline);

}  // namespace platform

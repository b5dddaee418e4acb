// Running a child process to its end within a time limit: its standard input empty (when
// piped), its piped standard output and standard error read together as they come, so that
// neither pipe can fill up and stall it, and the child killed with its process group when the
// limit passes first or when it writes more to a pipe than is kept (an outside program may
// print without end). A child that ends has ended, whatever it started: its pipes are read
// for at most `kChildPipeGrace` more (something it started may hold them open), then what is
// left of its group is stopped and what is still in the pipes is read within that grace again.
//
// Thread safety: each call owns its child; calls on different threads do not interact.
#pragma once

#include <chrono>
#include <cstddef>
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

// The most that is kept of each piped stream of a child: 16 MiB.
inline constexpr std::size_t kChildOutputLimit = std::size_t{16} << 20;

struct ChildRunError {
  enum class Kind {
    Start,          // the program could not be started: `code` says why
    TimedOut,       // the deadline passed; the child was stopped whole and reaped
    Io,             // reading its output or waiting for it failed: `code` says why
    TooMuchOutput,  // it wrote more than the limit to a stream; it was stopped whole
  };
  Kind kind = Kind::Start;
  std::error_code code;
  bool on_standard_error = false;  // TooMuchOutput: the stream, standard error or output
  std::size_t output_limit = 0;    // TooMuchOutput: the limit it passed
};

// "wrote more than 16 MiB to its standard output" for a TooMuchOutput error.
std::string too_much_output_text(const ChildRunError& error);

// Starts `command` and waits for it to end, taking its output as said above. A piped standard
// input is closed at once, so the child reads an empty input. No deadline: no time limit. Each
// piped stream keeps at most `output_limit` bytes; a child that writes more is stopped.
std::expected<FinishedChild, ChildRunError> run_child(const ChildCommand& command,
                                                      std::optional<std::chrono::steady_clock::time_point> deadline,
                                                      std::size_t output_limit = kChildOutputLimit);

}  // namespace platform

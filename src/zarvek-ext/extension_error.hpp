// The failures of the extension runner, each with its fixed sentence; the operations hand
// them to their callers as `ChainedError`s.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/chained_error.hpp"

namespace zarvek_ext {

enum class ExtensionErrorKind {
  EmptyCommand,   // "empty extension command"
  CannotStart,    // "cannot start extension `{}`", with the system's error as the cause
  MissingPipe,    // "extension stdin" / "extension stdout"
  NotAnswered,    // "extension did not answer `{}` within {} and was killed"
  ClosedStdout,   // "extension closed its stdout during `{}`"
  Ended,          // "extension ended with {} during `{}`"
  LineTooLong,    // "extension wrote a line longer than {} bytes during `{}` and was killed"
  DidNotEnd,      // "extension did not end within {} seconds of `shutdown` and was killed"
  NoResult,       // "extension reply to `{}` has no result"
  ErrorReply,     // "extension error on `{}`: {}"
  InvalidReply,   // the JSON reader's parse error for the reply line
  InvalidRecord,  // the JSON reader's record error for the result
  System,         // the operating system's error while killing, waiting or polling
};

class ExtensionError {
 public:
  static ExtensionError empty_command();
  static ExtensionError cannot_start(std::string_view program, std::string cause);
  static ExtensionError missing_stdin();
  static ExtensionError missing_stdout();
  static ExtensionError not_answered(std::string_view method, std::string_view limit);
  static ExtensionError closed_stdout(std::string_view method);
  // The extension ended while something else kept its output open; `wait_status` as
  // `waitpid` gives it.
  static ExtensionError ended(std::string_view method, int wait_status);
  static ExtensionError line_too_long(std::string_view method, std::size_t max_line);
  static ExtensionError did_not_end(std::uint64_t seconds);
  static ExtensionError no_result(std::string_view method);
  static ExtensionError error_reply(std::string_view method, std::string_view error_json);
  static ExtensionError invalid_reply(std::string reader_message);
  static ExtensionError invalid_record(std::string reader_message);
  static ExtensionError system(std::error_code error);

  ExtensionErrorKind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  const std::optional<std::string>& cause() const { return cause_; }
  platform::ChainedError chained() const;

 private:
  ExtensionError(ExtensionErrorKind kind, std::string message, std::optional<std::string> cause = std::nullopt)
      : kind_(kind), message_(std::move(message)), cause_(std::move(cause)) {}

  ExtensionErrorKind kind_;
  std::string message_;
  std::optional<std::string> cause_;
};

}  // namespace zarvek_ext

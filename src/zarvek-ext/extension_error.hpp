// The failures of the extension runner, each with its fixed sentence; the operations hand
// them to their callers as `ChainedError`s (`platform::chain`).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/chained_error.hpp"

namespace zarvek_ext {

class ExtensionError {
 public:
  static ExtensionError empty_command();
  static ExtensionError cannot_start(std::string_view program, std::string cause);
  static ExtensionError missing_stdin();
  static ExtensionError missing_stdout();
  static ExtensionError not_answered(std::string_view method, std::string_view limit);
  static ExtensionError closed_stdout(std::string_view method);
  // Its owner asked it to stop (the program ends): it was killed.
  static ExtensionError stopped(std::string_view method);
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

  // The fixed sentence.
  const std::string& display() const { return message_; }
  // The system's error under "cannot start extension `{}`"; none for the others.
  std::optional<platform::ChainedError> cause() const;

 private:
  explicit ExtensionError(std::string message, std::optional<std::string> cause = std::nullopt)
      : message_(std::move(message)), cause_(std::move(cause)) {}

  std::string message_;
  std::optional<std::string> cause_;
};

}  // namespace zarvek_ext

// Reading an extension's output line by line through a fixed buffer, until a line grows past
// its cap or the owner of the process asks the reader to stop.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/process/child_process.hpp"

namespace zarvek_ext {

// The longest reply line an extension may write: a line without end would otherwise grow the
// linter's memory for as long as the wait lasts.
inline constexpr std::size_t kMaxReplyLine = std::size_t{256} << 20;

class LineReader {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  // `stop` is the read end of a pipe whose write end the process's owner holds: when that end
  // is closed the reader stops at once, even in the middle of a line.
  LineReader(platform::FileDescriptor input, platform::FileDescriptor stop, std::size_t max_line = kMaxReplyLine)
      : input_(std::move(input)), stop_(std::move(stop)), max_line_(max_line) {}

  std::size_t max_line() const { return max_line_; }

  // The bytes up to and including the next "\n", or up to the end of the input; none at the
  // end of the input when no byte was left. Fails with `std::errc::message_size` when the
  // line would hold more than `max_line` bytes before its "\n", with
  // `std::errc::operation_canceled` once stopped, or with the system's error of a read.
  std::expected<std::optional<std::string>, std::error_code> next_line();

 private:
  // Waits until the input can be read; the cancellation error once the stop pipe is closed.
  std::error_code wait_for_input() const;

  platform::FileDescriptor input_;
  platform::FileDescriptor stop_;
  std::size_t max_line_;
  std::vector<char> buffer_ = std::vector<char>(kBufferSize);
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace zarvek_ext

// The buffered line reader over a pipe, with its cap and its stop pipe.
#include "zarvek-ext/line_reader.hpp"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace zarvek_ext {

std::error_code LineReader::wait_for_input() const {
  pollfd fds[2] = {{input_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(fds, 2, -1);
    if (ready >= 0) break;
    if (errno != EINTR) return {errno, std::system_category()};
  }
  // A stop wins over pending input: a released process's output is of no use to anyone.
  if (fds[1].revents != 0) return std::make_error_code(std::errc::operation_canceled);
  return {};
}

std::expected<std::optional<std::string>, std::error_code> LineReader::next_line() {
  std::string line;
  for (;;) {
    const char* first = buffer_.data() + begin_;
    const char* last = buffer_.data() + end_;
    const char* newline = std::find(first, last, '\n');
    const auto taken = static_cast<std::size_t>(newline - first);
    if (line.size() + taken > max_line_) return std::unexpected(std::make_error_code(std::errc::message_size));
    if (newline != last) {
      line.append(first, newline + 1);
      begin_ += taken + 1;
      return line;
    }
    line.append(first, last);
    begin_ = end_ = 0;
    if (const std::error_code stopped = wait_for_input()) return std::unexpected(stopped);
    auto read = platform::read_some(input_, buffer_);
    if (!read) return std::unexpected(read.error());
    if (*read == 0) {
      if (line.empty()) return std::optional<std::string>();
      return line;
    }
    end_ = *read;
  }
}

}  // namespace zarvek_ext

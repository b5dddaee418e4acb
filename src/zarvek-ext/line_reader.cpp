// The buffered line reader over a pipe.
#include "zarvek-ext/line_reader.hpp"

#include <algorithm>

namespace zarvek_ext {

std::expected<std::optional<std::string>, std::error_code> LineReader::next_line() {
  std::string line;
  for (;;) {
    const char* first = buffer_.data() + begin_;
    const char* last = buffer_.data() + end_;
    const char* newline = std::find(first, last, '\n');
    if (newline != last) {
      line.append(first, newline + 1);
      begin_ += static_cast<std::size_t>(newline + 1 - first);
      return line;
    }
    line.append(first, last);
    begin_ = end_ = 0;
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

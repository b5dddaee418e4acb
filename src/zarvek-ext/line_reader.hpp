// Reading an extension's output line by line through a fixed buffer; a line may be of any
// length.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/process/child_process.hpp"

namespace zarvek_ext {

class LineReader {
 public:
  static constexpr std::size_t kBufferSize = 8192;

  explicit LineReader(platform::FileDescriptor input) : input_(std::move(input)) {}

  // The bytes up to and including the next "\n", or up to the end of the input; none at the
  // end of the input when no byte was left.
  std::expected<std::optional<std::string>, std::error_code> next_line();

 private:
  platform::FileDescriptor input_;
  std::vector<char> buffer_ = std::vector<char>(kBufferSize);
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

}  // namespace zarvek_ext

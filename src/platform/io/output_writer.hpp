// OutputWriter: where a report or a serialised file is written. Writes go to memory or,
// buffered, to a file descriptor; the first failed write is kept and returned by every later
// write and flush, so a report stops at its first error and the caller sees that error.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>

namespace platform {

using WriteResult = std::expected<void, std::error_code>;

class OutputWriter {
 public:
  virtual ~OutputWriter() = default;
  virtual WriteResult write(std::string_view bytes) = 0;
};

// Appends to a string it does not own; never fails.
class StringWriter final : public OutputWriter {
 public:
  explicit StringWriter(std::string& out) : out_(out) {}
  WriteResult write(std::string_view bytes) override {
    out_.append(bytes);
    return {};
  }

 private:
  std::string& out_;
};

// Buffers writes to a file descriptor that it does not own (standard output, say). A write
// interrupted by a signal is retried; a pipe whose reader has gone fails with EPIPE when the
// process ignores SIGPIPE. Call `flush` at the end: the destructor flushes too but cannot
// report an error. Not for use by several threads at once.
class FdWriter final : public OutputWriter {
 public:
  explicit FdWriter(int fd, std::size_t capacity = 64 * 1024);
  ~FdWriter() override;
  FdWriter(const FdWriter&) = delete;
  FdWriter& operator=(const FdWriter&) = delete;

  WriteResult write(std::string_view bytes) override;
  WriteResult flush();

 private:
  WriteResult write_through(std::string_view bytes);

  int fd_;
  std::size_t capacity_;
  std::string buffer_;
  std::error_code error_;
};

}  // namespace platform

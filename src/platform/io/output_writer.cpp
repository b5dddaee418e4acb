// The buffered file-descriptor writer.
#include "platform/io/output_writer.hpp"

#include <unistd.h>

#include <cerrno>

namespace platform {

FdWriter::FdWriter(int fd, std::size_t capacity) : fd_(fd), capacity_(capacity) { buffer_.reserve(capacity_); }

// An error of this last flush is dropped, so a caller that must know of it calls `flush` first.
FdWriter::~FdWriter() { (void)flush(); }

WriteResult FdWriter::write(std::string_view bytes) {
  if (error_) return std::unexpected(error_);
  if (buffer_.size() + bytes.size() <= capacity_) {
    buffer_.append(bytes);
    return {};
  }
  // What is held goes out first, to keep the order. With capacity 8, 5 bytes held and 4 arriving,
  // the 5 are written and the 4 buffered; 8 or more arriving would bypass the buffer.
  if (auto flushed = flush(); !flushed) return flushed;
  if (bytes.size() >= capacity_) return write_through(bytes);
  buffer_.append(bytes);
  return {};
}

WriteResult FdWriter::flush() {
  if (error_) return std::unexpected(error_);
  auto written = write_through(buffer_);
  // Cleared after a failure too: `error_` then answers every later call.
  buffer_.clear();
  return written;
}

WriteResult FdWriter::write_through(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = std::error_code(errno, std::system_category());
      return std::unexpected(error_);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace platform

// The locked, buffered writers of standard output and standard error.
#include "platform/process/standard_output.hpp"

#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

constexpr std::size_t kFlushSize = 64 * 1024;

std::mutex& stdout_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::mutex& stderr_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Writes all of `bytes` to `fd`; the error that stopped it, or none.
std::error_code write_whole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::error_code(errno, std::system_category());
    }
    if (written == 0) return std::make_error_code(std::errc::io_error);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

StdoutWriter::StdoutWriter() : lock_(stdout_mutex()) {}

StdoutWriter::~StdoutWriter() { flush(); }

WriteResult StdoutWriter::write(std::string_view bytes) {
  if (!error_) {
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushSize) flush();
  }
  if (error_) return std::unexpected(error_);
  return {};
}

std::expected<void, std::error_code> StdoutWriter::finish() {
  flush();
  if (error_) return std::unexpected(error_);
  return {};
}

void StdoutWriter::flush() {
  if (!error_) error_ = write_whole(STDOUT_FILENO, buffer_);
  buffer_.clear();
}

void write_standard_error(std::string_view bytes) {
  const std::lock_guard lock(stderr_mutex());
  (void)write_whole(STDERR_FILENO, bytes);
}

}  // namespace platform

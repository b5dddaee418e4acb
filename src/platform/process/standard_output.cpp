// The locked, buffered writer of standard output.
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
  std::string_view rest = buffer_;
  while (!error_ && !rest.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      error_ = std::error_code(errno, std::system_category());
    } else if (written == 0) {
      error_ = std::make_error_code(std::errc::io_error);
    } else {
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  buffer_.clear();
}

}  // namespace platform

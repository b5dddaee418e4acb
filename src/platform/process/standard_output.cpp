// The locked, buffered writers of standard output and standard error.
#include "platform/process/standard_output.hpp"

#include <unistd.h>

#include "platform/process/child_process.hpp"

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

}  // namespace

// The lock is released when `lock_` is destroyed, after the destructor's last flush. The mutex is
// not recursive, so a thread must not make a second writer while its first lives.
StdoutWriter::StdoutWriter() : lock_(stdout_mutex()) {}

StdoutWriter::~StdoutWriter() { flush(); }

WriteResult StdoutWriter::write(std::string_view bytes) {
  if (!error_) {
    buffer_.append(bytes);
    // Checked after appending, so a piece is never split here: 60 KiB gathered plus 10 KiB goes
    // out as one 70 KiB flush.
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
  if (!error_) {
    if (auto written = write_all(STDOUT_FILENO, buffer_); !written) error_ = written.error();
  }
  // Cleared after a failure too, so the destructor does not try those bytes again.
  buffer_.clear();
}

void write_standard_error(std::string_view bytes) {
  const std::lock_guard lock(stderr_mutex());
  (void)write_all(STDERR_FILENO, bytes);
}

}  // namespace platform

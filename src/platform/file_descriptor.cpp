// Closing and moving owned file descriptors.
#include "platform/file_descriptor.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace platform {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is closed before the new one is taken, since overwriting `fd_`
    // would leak it; the check for self-move keeps this from closing the very descriptor being
    // moved.
    reset();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

void FileDescriptor::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int open_retrying(int folder_fd, const char* name, int flags) {
  int fd = -1;
  do {
    fd = ::openat(folder_fd, name, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::optional<std::filesystem::path> location_of(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length < 0) return std::nullopt;
    // readlink cuts a long target without saying so, so a result that fills the buffer counts as
    // cut: one of exactly 256 bytes is read again with 512.
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      break;
    }
    target.resize(target.size() * 2);
  }
  // an anonymous file ("pipe:[…]", "anon_inode:…") names no place
  if (!target.starts_with('/')) return std::nullopt;
  return std::filesystem::path(std::move(target));
}

}  // namespace platform

// An owned POSIX file descriptor, closed when dropped: the one handle of files and pipes.
#pragma once

#include <filesystem>
#include <optional>
#include <utility>

namespace platform {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes the descriptor now; the handle is left empty.
  void reset();
  // Gives up ownership: the descriptor is returned and the handle left empty.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// Opens `name` relative to the folder `folder_fd` as openat(2) does, again while a signal
// interrupts it: the new descriptor, or -1 with errno set.
int open_retrying(int folder_fd, const char* name, int flags);

// Where the file or folder open at `fd` lies, every symbolic link resolved, as the system
// names the open descriptor itself (not a path looked up again, which another process could
// have changed meanwhile); none when the system cannot say.
std::optional<std::filesystem::path> location_of(int fd);

}  // namespace platform

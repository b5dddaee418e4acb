// Whole-file writes over a POSIX descriptor, closed on every path out.
#include "platform/write_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_descriptor.hpp"

namespace platform {

std::expected<void, std::error_code> write_whole_file(const std::filesystem::path& path, std::string_view text) {
  int raw = -1;
  do {
    raw = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (raw < 0 && errno == EINTR);
  if (raw < 0) return std::unexpected(std::error_code(errno, std::system_category()));
  FileDescriptor fd(raw);
  while (!text.empty()) {
    const ssize_t wrote = ::write(fd.get(), text.data(), text.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::error_code(errno, std::system_category()));
    }
    text.remove_prefix(static_cast<std::size_t>(wrote));
  }
  // A failed close can report a write that did not reach the file (NFS, full disks).
  if (::close(fd.release()) != 0) return std::unexpected(std::error_code(errno, std::system_category()));
  return {};
}

}  // namespace platform

// Holding files where it has no effect, opening the regular ones for reading, and reading them
// whole within their bound.
#include "platform/read_file.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

namespace platform {

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

class FileReadCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "file read"; }
  std::string message(int value) const override {
    switch (static_cast<FileReadError>(value)) {
      case FileReadError::NotRegularFile: return "not a regular file";
      case FileReadError::TooLarge: return "the file does not fit in memory";
      case FileReadError::KeptGrowing: return "the file kept growing while it was read";
      case FileReadError::OverLimit:
        return fmt::format("it is larger than {} MiB, the most that zarvek reads of a fixture or agents file",
                           kWholeFileLimit >> 20);
      case FileReadError::OverSettingsLimit:
        return fmt::format(
            "it is larger than {} MiB, the most that zarvek reads of a configuration, catalog, rule or ignore file",
            kSettingsFileLimit >> 20);
    }
    return "unknown file read error";
  }
};

// The most memory one file may take: the machine's memory, and the address space the process
// may use when it is limited.
// A file larger than `most`: the refusal that names the limit of its kind.
std::error_code over_limit(std::uint64_t most) {
  return make_error_code(most == kSettingsFileLimit ? FileReadError::OverSettingsLimit : FileReadError::OverLimit);
}

std::uint64_t memory_bound() {
  std::uint64_t bound = UINT64_MAX;
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && page_size > 0) bound = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_size);
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    bound = std::min<std::uint64_t>(bound, limit.rlim_cur);
  }
  return bound;
}

// Room for a read: an empty buffer gets the size at opening and one byte more, which shows the
// end without a second allocation; a used one doubles until it holds that much. Never past `cap`.
std::uint64_t room_wanted(std::uint64_t room, std::uint64_t size_at_open, std::uint64_t cap) {
  std::uint64_t wanted = std::max(size_at_open + 1, std::uint64_t{4096});
  if (room > 0) {
    wanted = room * 2;
    while (wanted <= size_at_open) wanted *= 2;
  }
  return std::min(wanted, cap);
}

template <class Bytes>
std::expected<void, std::error_code> make_room(Bytes& bytes, std::uint64_t wanted) {
  if (wanted > bytes.max_size()) return std::unexpected(make_error_code(FileReadError::TooLarge));
  try {
    bytes.resize(static_cast<std::size_t>(wanted));
  } catch (const std::bad_alloc&) {
    return std::unexpected(make_error_code(FileReadError::TooLarge));
  } catch (const std::length_error&) {
    return std::unexpected(make_error_code(FileReadError::TooLarge));
  }
  return {};
}

}  // namespace

const std::error_category& file_read_category() {
  static const FileReadCategory category;
  return category;
}

std::error_code make_error_code(FileReadError error) { return {static_cast<int>(error), file_read_category()}; }

std::expected<HeldFile, std::error_code> HeldFile::hold(int folder_fd, const char* name, bool follow_links) {
  // O_PATH opens nothing for reading: a pipe's writer blocked in open stays blocked, a device's
  // driver is not called. With O_NOFOLLOW it holds a link itself, which is refused below.
  FileDescriptor fd(open_retrying(folder_fd, name, O_PATH | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW)));
  if (!fd.valid()) return std::unexpected(last_error());
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(last_error());
  if (S_ISLNK(info.st_mode)) return std::unexpected(std::make_error_code(std::errc::too_many_symbolic_link_levels));
  return HeldFile(std::move(fd), info, folder_fd, name, follow_links);
}

HeldFile::HeldFile(FileDescriptor fd, const struct stat& info, int folder_fd, std::string name, bool follow_links)
    : fd_(std::move(fd)),
      device_(info.st_dev),
      inode_(info.st_ino),
      mode_(info.st_mode),
      owner_(Ownership::of(info)),
      size_(static_cast<std::uint64_t>(info.st_size)),
      folder_fd_(folder_fd),
      name_(std::move(name)),
      follow_links_(follow_links) {}

bool HeldFile::regular() const { return S_ISREG(mode_); }

bool HeldFile::folder() const { return S_ISDIR(mode_); }

std::expected<RegularFile, std::error_code> HeldFile::open(std::uint64_t most, std::uint64_t allowance) const {
  if (folder()) return std::unexpected(std::make_error_code(std::errc::is_a_directory));
  if (!regular()) return std::unexpected(make_error_code(FileReadError::NotRegularFile));
  if (size_ > most) return std::unexpected(over_limit(most));
  static const std::uint64_t bound = memory_bound();
  if (size_ >= bound) return std::unexpected(make_error_code(FileReadError::TooLarge));
  // The held descriptor opened again through the process table is the held file itself,
  // whatever its name now leads to. Without the process table the name is opened again, and
  // what it gives is read only when it is still the file that was judged.
  constexpr int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  const std::string again = "/proc/self/fd/" + std::to_string(fd_.get());
  FileDescriptor fd(open_retrying(AT_FDCWD, again.c_str(), flags));
  if (!fd.valid() && errno == ENOENT) {
    fd = FileDescriptor(open_retrying(folder_fd_, name_.c_str(), flags | (follow_links_ ? 0 : O_NOFOLLOW)));
  }
  if (!fd.valid()) return std::unexpected(last_error());
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(last_error());
  if (info.st_dev != device_ || info.st_ino != inode_) {
    return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
  }
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > most) return std::unexpected(over_limit(most));
  if (size >= bound) return std::unexpected(make_error_code(FileReadError::TooLarge));
  const std::uint64_t grown = size + std::max(size, allowance);
  const std::uint64_t limit = std::min(grown, most);
  return RegularFile(std::move(fd), size, limit,
                     limit == most ? over_limit(most) : make_error_code(FileReadError::KeptGrowing),
                     static_cast<std::filesystem::perms>(info.st_mode) & std::filesystem::perms::mask);
}

std::expected<RegularFile, std::error_code> RegularFile::open(int folder_fd, const char* name, bool follow_links,
                                                              std::uint64_t most, std::uint64_t allowance) {
  auto held = HeldFile::hold(folder_fd, name, follow_links);
  if (!held) return std::unexpected(held.error());
  return held->open(most, allowance);
}

template <class Bytes>
requires std::is_same_v<Bytes, std::string> || std::is_same_v<Bytes, std::vector<char>>
    std::expected<std::size_t, std::error_code> RegularFile::read(Bytes& bytes, std::size_t length, std::size_t until) {
  // one byte past the limit proves that the file grew beyond it
  const std::uint64_t cap = limit_ + 1;
  while (length < until) {
    if (length >= cap) return std::unexpected(past_limit_);
    if (length == bytes.size()) {
      if (auto room = make_room(bytes, room_wanted(bytes.size(), size_at_open_, cap)); !room) {
        return std::unexpected(room.error());
      }
    }
    const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() - length, cap - length));
    const ssize_t got = ::read(fd_.get(), bytes.data() + length, room);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  return length;
}

template std::expected<std::size_t, std::error_code> RegularFile::read(std::string&, std::size_t, std::size_t);
template std::expected<std::size_t, std::error_code> RegularFile::read(std::vector<char>&, std::size_t, std::size_t);

std::expected<std::string, std::error_code> RegularFile::read_all() {
  std::string bytes;
  const auto length = read(bytes, 0);
  if (!length) return std::unexpected(length.error());
  bytes.resize(*length);
  return bytes;
}

namespace {

std::expected<std::string, std::error_code> read_whole(int folder_fd, const char* name, bool follow_links,
                                                       std::uint64_t most) {
  auto file = RegularFile::open(folder_fd, name, follow_links, most);
  if (!file) return std::unexpected(file.error());
  return file->read_all();
}

}  // namespace

std::expected<std::string, std::error_code> read_named_file(const std::filesystem::path& path, std::uint64_t most) {
  return read_whole(AT_FDCWD, path.c_str(), true, most);
}

std::expected<std::string, std::error_code> read_whole_file_at(int folder_fd, std::string_view name,
                                                               std::uint64_t most) {
  return read_whole(folder_fd, std::string(name).c_str(), false, most);
}

}  // namespace platform

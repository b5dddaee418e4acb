// The file that holds this program's code, from the mapping listed in /proc/self/maps, against
// the file that /proc/self/exe names.
#include "platform/process/own_program.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file_descriptor.hpp"
#include "platform/process/child_process.hpp"

namespace platform {

namespace {

// A file as the system knows it: its device and its inode.
struct FileIdentity {
  unsigned major = 0;
  unsigned minor = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

FileIdentity identity_of(const struct stat& info) {
  return {::major(info.st_dev), ::minor(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Reads the number at the start of `text` in `base` and drops it and the `separator` after it
// from `text`; none when it is not there.
template <class Number>
std::optional<Number> take_number(std::string_view& text, int base, char separator) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end == text.data() + text.size() || *end != separator) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return value;
}

// A mapped file: what the system knows it by, and the path that the mapping lists.
struct MappedFile {
  FileIdentity identity;
  std::string path;
};

// The file of one line of /proc/self/maps ("start-end perms offset major:minor inode path") when
// its addresses hold `address`.
std::optional<MappedFile> file_of_line(std::string_view line, std::uintptr_t address) {
  const auto start = take_number<std::uintptr_t>(line, 16, '-');
  const auto end = start ? take_number<std::uintptr_t>(line, 16, ' ') : std::nullopt;
  if (!end || address < *start || address >= *end) return std::nullopt;
  // the permissions and the offset
  for (int field = 0; field < 2; ++field) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    line.remove_prefix(blank + 1);
  }
  const auto major = take_number<unsigned>(line, 16, ':');
  const auto minor = major ? take_number<unsigned>(line, 16, ' ') : std::nullopt;
  const auto inode = minor ? take_number<std::uint64_t>(line, 10, ' ') : std::nullopt;
  if (!inode || *inode == 0) return std::nullopt;
  // the path follows the blanks that align it
  const std::size_t path = line.find_first_not_of(' ');
  return MappedFile{{*major, *minor, *inode}, std::string(path == std::string_view::npos ? "" : line.substr(path))};
}

// The file mapped where `code` lies, from /proc/self/maps.
std::optional<MappedFile> mapped_file(const void* code) {
  const FileDescriptor maps(open_retrying(AT_FDCWD, "/proc/self/maps", O_RDONLY | O_CLOEXEC));
  if (!maps.valid()) return std::nullopt;
  const auto address = reinterpret_cast<std::uintptr_t>(code);
  std::string text;
  std::array<char, 16384> buffer{};
  for (;;) {
    const auto got = read_some(maps, buffer);
    if (!got) return std::nullopt;
    if (*got == 0) break;
    text.append(buffer.data(), *got);
    // each whole line read so far is looked at once; what follows the last one waits for more
    std::size_t line_start = 0;
    for (std::size_t line_end = 0; (line_end = text.find('\n', line_start)) != std::string::npos;) {
      if (auto file = file_of_line(std::string_view(text).substr(line_start, line_end - line_start), address)) {
        return file;
      }
      line_start = line_end + 1;
    }
    text.erase(0, line_start);
  }
  return file_of_line(text, address);
}

}  // namespace

bool proc_exe_is_file_of(const void* code) {
  const auto mapped = mapped_file(code);
  if (!mapped) return false;
  struct stat resolved {};
  if (::stat("/proc/self/exe", &resolved) != 0 || identity_of(resolved) != mapped->identity) return false;
  const FileDescriptor opened(open_retrying(AT_FDCWD, "/proc/self/exe", O_RDONLY | O_CLOEXEC));
  struct stat held {};
  return opened.valid() && ::fstat(opened.get(), &held) == 0 && identity_of(held) == mapped->identity;
}

std::expected<std::vector<std::string>, std::error_code> own_program_words(const void* code) {
  std::error_code error;
  const std::string executed = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(error);
  const auto mapped = mapped_file(code);
  struct stat info {};
  // the file executed holds this program's code (valgrind names it so too): it alone
  if (!mapped || mapped->path.empty() ||
      (::stat(executed.c_str(), &info) == 0 && identity_of(info) == mapped->identity)) {
    return std::vector<std::string>{executed};
  }
  // the loader, and the program that it was given
  return std::vector<std::string>{executed, mapped->path};
}

}  // namespace platform

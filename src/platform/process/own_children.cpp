// Listing the children of this process with system calls alone: the task's "children" file, or
// the numbered entries of /proc, each entry's parent read from its "stat" file.
#include "platform/process/own_children.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string_view>

#include "platform/file_descriptor.hpp"
#include "platform/process/numbered_entries.hpp"

namespace platform {

namespace {

std::optional<pid_t> number_of(std::string_view text) {
  pid_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

// The parent of the process whose /proc folder is `folder`; none when it went away meanwhile.
std::optional<pid_t> parent_in(int proc, const char* folder) {
  // "pid/stat" of a pid of at most 10 digits
  std::array<char, 32> path{};
  const std::string_view name(folder);
  const std::string_view stat = "/stat";
  if (name.size() + stat.size() >= path.size()) return std::nullopt;
  name.copy(path.data(), name.size());
  stat.copy(path.data() + name.size(), stat.size());
  const FileDescriptor fd(::openat(proc, path.data(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  // "pid (name) state ppid ...": the name is at most 16 bytes and may hold blanks and
  // parentheses; no field after it holds one, so the last ")" of the first bytes ends it.
  std::array<char, 256> text{};
  std::size_t size = 0;
  while (size < text.size()) {
    const ssize_t got = ::read(fd.get(), text.data() + size, text.size() - size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    size += static_cast<std::size_t>(got);
  }
  const std::string_view line(text.data(), size);
  const std::size_t close = line.rfind(')');
  if (close == std::string_view::npos || close + 4 >= line.size()) return std::nullopt;
  const std::string_view fields = line.substr(close + 4);
  return number_of(fields.substr(0, fields.find(' ')));
}

// Writes the decimal digits of `value` at `out`; the end of what was written.
char* write_number(char* out, long value) {
  std::array<char, 24> digits{};
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) *out++ = digits[--count];
  return out;
}

// The ids in this task's "children" file; none when the kernel keeps no such list.
std::optional<std::size_t> listed_children(std::span<pid_t> found) {
  // "/proc/self/task/<tid>/children" with a tid of at most 10 digits
  std::array<char, 64> path{};
  const std::string_view start = "/proc/self/task/";
  const std::string_view end = "/children";
  start.copy(path.data(), start.size());
  char* at = write_number(path.data() + start.size(), static_cast<long>(::gettid()));
  end.copy(at, end.size());
  const FileDescriptor fd(::open(path.data(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  std::size_t count = 0;
  std::array<char, 4096> text{};
  pid_t number = 0;
  for (;;) {
    const ssize_t got = ::read(fd.get(), text.data(), text.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      const char c = text[static_cast<std::size_t>(i)];
      if (c >= '0' && c <= '9') {
        number = number * 10 + (c - '0');
      } else if (number > 0) {
        if (count < found.size()) found[count++] = number;
        number = 0;
      }
    }
  }
  if (number > 0 && count < found.size()) found[count++] = number;
  return count;
}

}  // namespace

std::optional<std::size_t> own_children(std::span<pid_t> found) {
  if (auto listed = listed_children(found)) return listed;
  std::size_t count = 0;
  const FileDescriptor proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!proc.valid()) return std::nullopt;
  const pid_t self = ::getpid();
  const bool read = visit_numbered_entries(proc.get(), [&](long pid, const char* name) {
    if (parent_in(proc.get(), name) != self) return true;
    if (count == found.size()) return false;
    found[count++] = static_cast<pid_t>(pid);
    return true;
  });
  if (!read) return std::nullopt;
  return count;
}

}  // namespace platform

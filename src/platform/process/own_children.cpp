// Listing and ending the children of this process with system calls alone: /proc read with
// getdents64 into a buffer on the stack, each entry's parent read from its "stat" file.
#include "platform/process/own_children.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string_view>

#include "platform/file_descriptor.hpp"

namespace platform {

namespace {

// How many children one round ends at the most; the next round takes the rest.
constexpr std::size_t kRoundBatch = 256;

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

}  // namespace

std::size_t own_children(std::span<pid_t> found, SparedChild spared) {
  std::size_t count = 0;
  const FileDescriptor proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!proc.valid()) return count;
  const pid_t self = ::getpid();
  alignas(dirent64) std::array<char, 8192> entries{};
  for (;;) {
    const ssize_t got = ::getdents64(proc.get(), entries.data(), entries.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return count;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries.data() + at);
      at += entry->d_reclen;
      const auto pid = number_of(entry->d_name);
      if (!pid || parent_in(proc.get(), entry->d_name) != self || spared(*pid)) continue;
      if (count == found.size()) return count;
      found[count++] = *pid;
    }
  }
}

void end_unspared_children(SparedChild spared) {
  std::array<pid_t, kRoundBatch> batch{};
  for (int round = 0; round < kAdoptedEndingRounds; ++round) {
    const std::size_t count = own_children(batch, spared);
    if (count == 0) return;
    // A child is ours until it is reaped, so neither its id nor the group it may lead can name
    // another process meanwhile.
    for (std::size_t i = 0; i < count; ++i) {
      (void)::kill(-batch[i], SIGKILL);
      (void)::kill(batch[i], SIGKILL);
    }
    for (std::size_t i = 0; i < count; ++i) {
      while (::waitpid(batch[i], nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
}

}  // namespace platform

// The record of started children, the subreaper attribute, and the ending of adopted children.
#include "platform/process/adopted_children.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_descriptor.hpp"

namespace platform {

namespace {

// Guards `started_children`; held while a child is started and while adopted ones are ended.
std::mutex& record_lock() {
  static std::mutex lock;
  return lock;
}

// The children started and not yet reaped; a process id may stand twice for a moment, when a
// reaped one is used again before it is forgotten.
std::vector<pid_t>& started_children() {
  static std::vector<pid_t> children;
  return children;
}

std::atomic<int> adopting{0};
// Whether this process was a subreaper before the first `AdoptOrphans`. Guarded by `adoption_lock`.
int subreaper_before = 0;

// Guards the count of `AdoptOrphans` and the attribute they set.
std::mutex& adoption_lock() {
  static std::mutex lock;
  return lock;
}

std::optional<pid_t> number_of(std::string_view text) {
  pid_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) return std::nullopt;
  return value;
}

// The parent of the process whose /proc folder is `folder`; none when it went away meanwhile.
std::optional<pid_t> parent_in(int proc, const char* folder) {
  const std::string stat = std::string(folder) + "/stat";
  const FileDescriptor fd(::openat(proc, stat.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  std::string text;
  char buffer[1024];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  // "pid (name) state ppid ...": the name may hold blanks and parentheses.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos || close + 4 >= text.size()) return std::nullopt;
  const std::string_view fields = std::string_view(text).substr(close + 4);
  return number_of(fields.substr(0, fields.find(' ')));
}

// Kills and reaps the children of this process that it did not start, round after round.
// The record lock is held.
void end_adopted_held() {
  for (int round = 0; round < kAdoptedEndingRounds; ++round) {
    std::vector<pid_t> adopted = children_of_this_process();
    const std::vector<pid_t>& known = started_children();
    std::erase_if(adopted, [&](pid_t pid) { return std::find(known.begin(), known.end(), pid) != known.end(); });
    if (adopted.empty()) return;
    // An adopted child is ours until it is reaped, so neither its id nor the group it may lead
    // can name another process meanwhile.
    for (const pid_t pid : adopted) {
      (void)::kill(-pid, SIGKILL);
      (void)::kill(pid, SIGKILL);
    }
    for (const pid_t pid : adopted) {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
}

}  // namespace

ChildStart::ChildStart() : hold_(record_lock()) {}

void ChildStart::started(pid_t child) { started_children().push_back(child); }

void child_reaped(pid_t child) noexcept {
  const std::lock_guard hold(record_lock());
  auto& known = started_children();
  if (const auto found = std::find(known.begin(), known.end(), child); found != known.end()) known.erase(found);
  if (adopting.load() > 0) end_adopted_held();
}

std::vector<pid_t> children_of_this_process() {
  std::vector<pid_t> children;
  const pid_t self = ::getpid();
  const int proc_fd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (proc_fd < 0) return children;
  DIR* listing = ::fdopendir(proc_fd);
  if (listing == nullptr) {
    ::close(proc_fd);
    return children;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const auto pid = number_of(entry->d_name);
    if (pid && parent_in(::dirfd(listing), entry->d_name) == self) children.push_back(*pid);
  }
  ::closedir(listing);
  return children;
}

AdoptOrphans::AdoptOrphans() {
  const std::lock_guard hold(adoption_lock());
  if (adopting.load() == 0) {
    if (::prctl(PR_GET_CHILD_SUBREAPER, &subreaper_before, 0, 0, 0) != 0) subreaper_before = 0;
    (void)::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  }
  adopting.fetch_add(1);
}

AdoptOrphans::~AdoptOrphans() {
  const std::lock_guard hold(adoption_lock());
  if (adopting.load() == 1) {
    const std::lock_guard record(record_lock());
    end_adopted_held();
    (void)::prctl(PR_SET_CHILD_SUBREAPER, subreaper_before, 0, 0, 0);
  }
  adopting.fetch_sub(1);
}

}  // namespace platform

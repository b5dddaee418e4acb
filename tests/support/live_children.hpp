// Test helpers that look at processes through /proc: the children of this test process,
// zombies included, so that a test can check that every child it caused was reaped; whether a
// process runs; and what a process's descriptor refers to ("pipe:[1234]").
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>


namespace test_support {

// The text of a /proc file, or "" when the process went away meanwhile (reading then fails
// with ESRCH, which must not end the scan).
inline std::string read_proc_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  return text;
}

// The children of this process, zombies included: every thread's "children" list, or, where the
// kernel keeps none, every process whose parent is this one.
inline std::vector<pid_t> live_children() {
  std::vector<pid_t> children;
  std::error_code error;
  bool listed = false;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    const int fd = ::open((task.path() / "children").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    ::close(fd);
    listed = true;
    std::istringstream ids(read_proc_file(task.path() / "children"));
    for (pid_t id = 0; ids >> id;) children.push_back(id);
  }
  if (listed) return children;
  const std::string self = std::to_string(::getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string text = read_proc_file(entry.path() / "stat");
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 4 >= text.size()) continue;
    std::istringstream fields(text.substr(close + 4));
    std::string parent;
    if (fields >> parent && parent == self) children.push_back(static_cast<pid_t>(std::stoi(name)));
  }
  return children;
}

// Whether the process runs: it exists and is not a zombie (a process killed after its parent
// ended may wait as a zombie for a reaper that never comes).
inline bool process_runs(pid_t pid) {
  const std::string text = read_proc_file("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return false;
  const char state = text[close + 2];
  return state != 'Z' && state != 'X';
}

// Waits up to `limit` for the process to stop running (a SIGKILL takes effect a moment after
// it is sent); whether it did.
inline bool stops_running(pid_t pid, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (process_runs(pid)) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

inline std::string descriptor_target(pid_t pid, int fd) {
  std::error_code error;
  auto target = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
  return error ? std::string() : target.string();
}

}  // namespace test_support

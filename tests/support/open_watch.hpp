// A watch on one path that counts how often anything opened it (inotify), for the tests that
// show a file is judged without being opened: the system records each opening as it happens,
// so the count is exact whatever the timing, and holding an entry without opening it for
// reading (O_PATH) records nothing.
#pragma once

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>

namespace test_support {

class OpenWatch {
 public:
  explicit OpenWatch(const std::filesystem::path& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0 || ::inotify_add_watch(fd_, path.c_str(), IN_OPEN) < 0) ADD_FAILURE() << "cannot watch " << path;
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;
  ~OpenWatch() {
    if (fd_ >= 0) ::close(fd_);
  }

  // The openings recorded since the last call.
  std::size_t openings() const {
    std::size_t count = 0;
    alignas(inotify_event) char events[4096];
    for (;;) {
      const ssize_t got = ::read(fd_, events, sizeof events);
      if (got <= 0) return count;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        if (event->mask & IN_OPEN) ++count;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_ = -1;
};

}  // namespace test_support

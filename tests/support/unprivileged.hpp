// Running a piece of a test without the superuser's rights, so that permission bits apply
// even when the tests run as root: the piece runs in a child process that switches to the
// unprivileged user "nobody" (65534), and hands back the text it returns. Also a piece run where
// the system refuses every new thread, which takes a user that limits hold.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace test_support {

inline constexpr uid_t kNobody = 65534;

// What `body` returns, run in a child process once `prepare` has succeeded there; none when the
// child could not be made, `prepare` failed or `body` did not return.
inline std::optional<std::string> run_in_child(const std::function<bool()>& prepare,
                                               const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(pipe_fds[0]);
    if (!prepare()) ::_exit(3);
    const std::string text = body();
    std::size_t written = 0;
    while (written < text.size()) {
      const ssize_t n = ::write(pipe_fds[1], text.data() + written, text.size() - written);
      if (n <= 0) ::_exit(4);
      written += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char chunk[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

inline bool become_nobody() { return ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0; }

// What `body` returns, run unprivileged; none when the child could not be made or failed.
// Files the piece must reach have to be readable by "nobody".
inline std::optional<std::string> run_unprivileged(const std::function<std::string()>& body) {
  if (::geteuid() != 0) return body();
  return run_in_child(become_nobody, body);
}

// What `body` returns, run where the system refuses to start any thread: in a child process
// with no process or thread left to its user (run as "nobody" when the tests run as root, whose
// processes no such limit holds). Files the piece must reach have to be readable by "nobody".
inline std::optional<std::string> run_refusing_threads(const std::function<std::string()>& body) {
  return run_in_child(
      [] {
        const rlimit none{0, 0};
        return (::geteuid() != 0 || become_nobody()) && ::setrlimit(RLIMIT_NPROC, &none) == 0;
      },
      body);
}

}  // namespace test_support

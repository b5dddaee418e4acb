// The ending signals: while a guard lives a signal that ends the process removes the guarded
// file first and still ends the process by that signal; an ignored signal and a guard that
// has ended leave the file alone. The signal is passed on to the groups of running children,
// which a terminal's signal no longer reaches.
#include "platform/process/ending_signals.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/child_process.hpp"
#include "support/live_children.hpp"
#include "support/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;

enum class When { Guarded, Ignored, AfterTheGuard };

// Runs a child that makes "save.tmp" in `folder`, raises `signal` as `when` says, and exits 0 if
// it lives on; the status the child ended with.
int child_status(const fs::path& folder, int signal, When when) {
  const pid_t child = ::fork();
  if (child == 0) {
    const platform::FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (when == When::Ignored) ::signal(signal, SIG_IGN);
    {
      const platform::RemoveOnSignal guard(fd, "save.tmp");
      std::ofstream(folder / "save.tmp") << "part";
      if (when != When::AfterTheGuard) ::raise(signal);
    }
    if (when == When::AfterTheGuard) {
      ::signal(signal, SIG_IGN);  // the default action is back, so ignore it to see the file stay
      ::raise(signal);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(RemoveOnSignal, TheSignalRemovesTheFileAndStillEndsTheProcess) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const test_support::TempTree temp;
    const int status = child_status(temp.root(), signal, When::Guarded);
    ASSERT_TRUE(WIFSIGNALED(status)) << signal;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_FALSE(fs::exists(temp.root() / "save.tmp")) << signal;
  }
}

TEST(RemoveOnSignal, AnIgnoredSignalAndAnEndedGuardLeaveTheFile) {
  for (const When when : {When::Ignored, When::AfterTheGuard}) {
    const test_support::TempTree temp;
    const int status = child_status(temp.root(), SIGTERM, when);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::exists(temp.root() / "save.tmp"));
  }
}

// A process that cannot go on ends at once with the status it gives, and leaves no file of a save
// under way behind, as an ending signal does not.
TEST(RemoveOnSignal, AnEndAtOnceRemovesTheFileAndEndsWithItsStatus) {
  const test_support::TempTree temp;
  const pid_t child = ::fork();
  if (child == 0) {
    const platform::FileDescriptor fd(::open(temp.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const platform::RemoveOnSignal guard(fd, "save.tmp");
    std::ofstream(temp.root() / "save.tmp") << "part";
    platform::end_at_once(2);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_FALSE(fs::exists(temp.root() / "save.tmp"));
}

// A process with a running child is ended by a signal: the child's group gets the same signal,
// and what of it does not end on it within the grace (a child that ignores it, or a process
// of its group that does) is killed; so is a process the child started in a session of its
// own, which only its keeper reaches once the child is killed. The process still ends by the
// signal, and soon. Every other signal whose default action ends the process, SIGKILL and an
// abort end it at once, and its keepers then end what it ran.
TEST(EndingSignals, ASignalIsPassedOnToTheGroupsOfRunningChildrenAndWhatIgnoresItIsKilled) {
  struct Case {
    const char* name;
    // prints the process ids to watch, one a line, then runs
    const char* script;
    std::size_t watched;
    std::vector<int> signals;
  };
  const std::vector<int> handled{SIGINT, SIGTERM, SIGHUP};
  const Case cases[] = {
      {"a child that ends on the signal", "echo $$; exec sleep 30", 1, handled},
      {"a child that ignores it", "trap '' INT TERM HUP; echo $$; exec sleep 30", 1, handled},
      {"a process of its group that ignores it", "(trap '' INT TERM HUP; exec sleep 30) & echo $!; wait", 1, handled},
      {"all of them and one in a session of its own",
       "trap '' INT TERM HUP; echo $$; (trap '' INT TERM HUP; exec sleep 30) & echo $!; "
       "setsid sh -c 'trap \"\" INT TERM HUP; echo $$; exec sleep 30' & wait",
       3,
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGABRT,
        SIGKILL}},
  };
  for (const Case& c : cases) {
    for (const int signal : c.signals) {
      int ids[2];
      ASSERT_EQ(::pipe(ids), 0);
      const pid_t process = ::fork();
      if (process == 0) {
        ::close(ids[0]);
        auto child =
            platform::ChildProcess::spawn(platform::ChildCommand{{"/bin/sh", "-c", c.script}, nullptr, false, true});
        if (!child) ::_exit(3);
        // the child's lines, process ids, read byte by byte up to the end of each
        const auto output = child->take_stdout();
        for (std::size_t i = 0; i < c.watched; ++i) {
          std::string line;
          std::array<char, 1> byte{};
          while (platform::read_some(*output, byte).value_or(0) == 1 && byte[0] != '\n') line += byte[0];
          const pid_t watched = static_cast<pid_t>(std::atoi(line.c_str()));
          if (watched <= 0 || ::write(ids[1], &watched, sizeof watched) != sizeof watched) ::_exit(4);
        }
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        ::raise(signal);
        ::_exit(0);
      }
      ::close(ids[1]);
      std::vector<pid_t> watched(c.watched);
      const std::size_t size = watched.size() * sizeof(pid_t);
      std::size_t got = 0;
      while (got < size) {
        const ssize_t n = ::read(ids[0], reinterpret_cast<char*>(watched.data()) + got, size - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
      }
      const bool told = got == size;
      ::close(ids[0]);
      const auto told_at = std::chrono::steady_clock::now();
      int status = 0;
      ::waitpid(process, &status, 0);
      const auto took = std::chrono::steady_clock::now() - told_at;
      ASSERT_TRUE(told) << c.name << ", " << signal;
      ASSERT_TRUE(WIFSIGNALED(status)) << c.name << ", " << signal;
      EXPECT_EQ(WTERMSIG(status), signal) << c.name;
      EXPECT_LT(took, platform::kGroupEndingGrace + std::chrono::seconds(3)) << c.name << ", " << signal;
      for (const pid_t pid : watched) {
        // a moment for the kill to take effect, far less than the child would run by itself
        const bool stopped = test_support::stops_running(pid, std::chrono::milliseconds(5000));
        EXPECT_TRUE(stopped) << c.name << ", " << signal << ", " << pid;
        if (!stopped) (void)::kill(pid, SIGKILL);
      }
    }
  }
}

}  // namespace

// The ending signals: while a guard lives a signal that ends the process removes the guarded
// file first and still ends the process by that signal; an ignored signal and a guard that
// has ended leave the file alone. The signal is passed on to the groups of running children,
// which a terminal's signal no longer reaches.
#include "platform/process/ending_signals.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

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

// A process with a running child is ended by a signal: the child's group gets the same signal
// (so the child ends), and the process still ends by it.
TEST(EndingSignals, ASignalIsPassedOnToTheGroupsOfRunningChildren) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    int ids[2];
    ASSERT_EQ(::pipe(ids), 0);
    const pid_t process = ::fork();
    if (process == 0) {
      ::close(ids[0]);
      auto child = platform::ChildProcess::spawn(platform::ChildCommand{{"sleep", "30"}, std::nullopt, false, false});
      if (!child) ::_exit(3);
      const pid_t id = child->id();
      if (::write(ids[1], &id, sizeof id) != sizeof id) ::_exit(4);
      ::raise(signal);
      ::_exit(0);
    }
    ::close(ids[1]);
    pid_t child = 0;
    const bool told = ::read(ids[0], &child, sizeof child) == sizeof child;
    ::close(ids[0]);
    int status = 0;
    ::waitpid(process, &status, 0);
    ASSERT_TRUE(told) << signal;
    ASSERT_TRUE(WIFSIGNALED(status)) << signal;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_TRUE(test_support::stops_running(child)) << signal;
  }
}

}  // namespace

// Each child program runs under a keeper of its own: what it leaves behind (a session of its
// own, a double fork, a descendant that changes its id every few milliseconds) ends with it,
// however it ends; what it leaves while it runs is reaped as it ends, so no zombie stays; and
// nothing this process started otherwise is signalled or reaped. Every wait for a keeper ends
// within its bound, and a keeper that cannot use close_range still closes what it must not
// hand on without trying every number up to the open-file limit.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/process/child_process.hpp"
#include "platform/process/run_child.hpp"
#include "platform/process/start_error.hpp"
#include "support/live_children.hpp"
#include "support/temp_tree.hpp"
#include "support/unprivileged.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using testing::IsEmpty;

// The process ids the script wrote, one a file, in the order of `names`.
std::vector<pid_t> written_ids(const test_support::TempTree& temp, const std::vector<std::string>& names) {
  std::vector<pid_t> ids;
  for (const std::string& name : names) {
    std::ifstream text(temp.root() / name);
    pid_t id = 0;
    if (text >> id) ids.push_back(id);
  }
  return ids;
}

// The processes whose command line holds `marker`.
std::vector<pid_t> marked_processes(const std::string& marker) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::stoi(name);
    if (test_support::read_proc_file(entry.path() / "cmdline").find(marker) != std::string::npos &&
        test_support::process_runs(pid)) {
      found.push_back(pid);
    }
  }
  return found;
}

// The zombies whose parent is `parent`.
std::size_t zombies_of(pid_t parent) {
  std::size_t count = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string text = test_support::read_proc_file(entry.path() / "stat");
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos || close + 4 >= text.size()) continue;
    if (text[close + 2] == 'Z' && std::atoi(text.c_str() + close + 4) == parent) ++count;
  }
  return count;
}

enum class End { ByItself, Deadline, Killed, Dropped };

// What a child leaves behind ends with it, however it ends; nothing else of this process's is
// touched meanwhile: a child started otherwise still runs and is not reaped.
TEST(ChildKeeper, WhatAChildLeavesBehindEndsWithItAndNothingElse) {
  struct Case {
    const char* name;
    std::string script;  // "$1": the temporary folder
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"a process in a session of its own",
       R"(setsid sh -c 'trap "" TERM; echo $$ > "$1/a"; exec sleep 30' sh "$1" >/dev/null 2>&1 &
          while [ ! -s "$1/a" ]; do sleep 0.01; done)",
       {"a"}},
      {"a double fork",
       R"((sh -c 'echo $$ > "$1/a"; exec sleep 30' sh "$1" >/dev/null 2>&1 &) ; while [ ! -s "$1/a" ]; do sleep 0.01; done)",
       {"a"}},
      {"one with a descendant of its own in yet another session",
       R"(setsid sh -c 'setsid sleep 30 & echo $! > "$1/b"; exec sleep 30' sh "$1" >/dev/null 2>&1 &
          echo $! > "$1/a"; while [ ! -s "$1/b" ]; do sleep 0.01; done)",
       {"a", "b"}},
  };
  for (const Case& c : cases) {
    for (const End end : {End::ByItself, End::Deadline, End::Killed, End::Dropped}) {
      const test_support::TempTree temp;
      pid_t foreign = -1;
      char* const foreign_argv[] = {const_cast<char*>("sleep"), const_cast<char*>("30"), nullptr};
      ASSERT_EQ(::posix_spawnp(&foreign, "sleep", nullptr, nullptr, foreign_argv, environ), 0);
      const std::string script = end == End::ByItself ? c.script : c.script + "; exec sleep 30";
      const platform::ChildCommand command{
          {"/bin/sh", "-c", script, "sh", temp.root().string()}, nullptr, false, false, false};
      if (end == End::ByItself || end == End::Deadline) {
        const auto finished =
            platform::run_child(command, std::chrono::steady_clock::now() + (end == End::ByItself ? 20s : 3s));
        EXPECT_EQ(finished.has_value(), end == End::ByItself) << c.name;
      } else {
        auto child = platform::ChildProcess::spawn(command);
        ASSERT_TRUE(child) << c.name;
        for (int i = 0; i < 2000 && written_ids(temp, c.left).size() < c.left.size(); ++i) {
          std::this_thread::sleep_for(5ms);
        }
        if (end == End::Killed) {
          ASSERT_TRUE(child->kill());
          EXPECT_TRUE(child->wait());
        }
      }
      const auto left = written_ids(temp, c.left);
      ASSERT_EQ(left.size(), c.left.size()) << c.name << ", " << static_cast<int>(end);
      for (const pid_t pid : left) {
        EXPECT_TRUE(test_support::stops_running(pid)) << c.name << ", " << static_cast<int>(end);
      }
      // the foreign child alone is left, running and not reaped
      EXPECT_THAT(test_support::live_children(), testing::ElementsAre(foreign)) << c.name;
      EXPECT_TRUE(test_support::process_runs(foreign)) << c.name;
      ::kill(foreign, SIGKILL);
      ::waitpid(foreign, nullptr, 0);
      for (const pid_t pid : left) (void)::kill(pid, SIGKILL);
    }
  }
}

// A child whose tree leaves a short-lived orphan every 5 ms: the orphans are reaped as they
// end, so no more than a handful of zombies is ever seen, neither here nor under the keeper.
TEST(ChildKeeper, OrphansThatEndAreReapedAsTheyEnd) {
  auto child = platform::ChildProcess::spawn(platform::ChildCommand{
      {"/bin/sh", "-c", "while :; do (sh -c 'exit 0' &); sleep 0.005; done"}, nullptr, false, false, false});
  ASSERT_TRUE(child);
  std::size_t most = 0;
  for (int sample = 0; sample < 30; ++sample) {
    std::this_thread::sleep_for(100ms);
    most = std::max({most, zombies_of(child->keeper_id()), zombies_of(::getpid())});
  }
  EXPECT_LE(most, 5u);
  EXPECT_TRUE(child->kill());
  EXPECT_TRUE(child->wait());
}

// Descendants that change their process id every few milliseconds (each starts the next and
// ends), many at once: not one of them outlives the child, run after run.
TEST(ChildKeeper, DescendantsThatChangeTheirIdsNeverOutliveTheChild) {
  const std::string marker = "hopping" + std::to_string(::getpid());
  // each hop sleeps a moment, starts the next hop apart and ends
  const std::string hop = "sleep 0.00$(( $$ % 3 )); sh -c \"$0\" \"$0\" & exit 0 #" + marker;
  const std::string script = "for i in $(seq 30); do sh -c '" + hop + "' '" + hop + "' & done; exec sleep 30";
  for (int run = 0; run < 10; ++run) {
    for (const End end : {End::Deadline, End::Killed}) {
      const platform::ChildCommand command{{"/bin/sh", "-c", script}, nullptr, false, false, false};
      if (end == End::Deadline) {
        (void)platform::run_child(command, std::chrono::steady_clock::now() + 300ms);
      } else {
        auto child = platform::ChildProcess::spawn(command);
        ASSERT_TRUE(child);
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(child->kill());
        ASSERT_TRUE(child->wait());
      }
      const auto left = marked_processes(marker);
      EXPECT_THAT(left, IsEmpty()) << "run " << run;
      for (const pid_t pid : left) (void)::kill(pid, SIGKILL);
      EXPECT_THAT(test_support::live_children(), IsEmpty());
    }
  }
}

// What a forked process tells the test: how it ended (its exit code, or 128 and the signal
// that ended it), and the numbers it wrote on the pipe it was handed.
struct ForkedEnd {
  int code = -1;
  std::vector<long> told;
};

// Runs `body` in a forked process, which SIGALRM ends after `limit`: a wait that never ends
// fails the test instead of hanging it. The process exits with what `body` returns.
ForkedEnd run_forked(const std::function<int(int tell)>& body, std::chrono::seconds limit) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  const pid_t process = ::fork();
  if (process == 0) {
    ::close(pipe_fds[0]);
    ::alarm(static_cast<unsigned>(limit.count()));
    ::_exit(body(pipe_fds[1]));
  }
  ::close(pipe_fds[1]);
  ForkedEnd end;
  long number = 0;
  while (::read(pipe_fds[0], &number, sizeof number) == static_cast<ssize_t>(sizeof number)) end.told.push_back(number);
  ::close(pipe_fds[0]);
  int status = 0;
  if (process > 0 && ::waitpid(process, &status, 0) == process) {
    end.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  return end;
}

void tell(int fd, long number) { (void)!::write(fd, &number, sizeof number); }

// What a forked process's exit code means in the tests below.
constexpr int kSetApart = 77;    // it could not be set apart as the case needs: the case is skipped
constexpr int kNotStarted = 10;  // the child could not be started
constexpr int kNoStatus = 11;    // waiting for it failed

// The architecture that the seccomp filters below are written for; 0: none.
#if defined(__x86_64__)
constexpr std::uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kArchitecture = 0;
#endif

// Installs on this thread, and what it starts from now on, the seccomp program `rules` for the
// calls of this architecture (all those of another are let through), with `flags`; what the
// system call gives (a listener with SECCOMP_FILTER_FLAG_NEW_LISTENER, else 0), -1 where no
// filter can be installed here.
int install_filter(std::initializer_list<sock_filter> rules, unsigned flags = 0) {
  if (kArchitecture == 0) return -1;
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  filter.insert(filter.end(), rules);
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  return static_cast<int>(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, flags, &program));
}

long monotonic_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// How the process that starts the child is set apart for a case.
enum class Apart {
  WithoutProc,    // in a mount namespace of its own where /proc is an empty folder
  Unprivileged,   // as "nobody", while its child makes a process of the superuser's
  KeeperStopped,  // its keeper is stopped (SIGSTOP) before it is told to kill
};

// Sets the calling process apart as `apart` says; whether it could.
bool set_apart(Apart apart) {
  switch (apart) {
    case Apart::WithoutProc:
      return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
             ::mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
    case Apart::Unprivileged: return ::setgid(test_support::kNobody) == 0 && ::setuid(test_support::kNobody) == 0;
    case Apart::KeeperStopped: return true;
  }
  return false;
}

// A copy of setpriv that "nobody" may run as the superuser, in `folder`, which "nobody" may
// enter: both of the group "nobody" runs as, and closed to everyone else for the test's short
// while. None where the tests do not run as root or the folder's file system ignores
// set-user-id bits.
std::optional<std::filesystem::path> setuid_setpriv(const std::filesystem::path& folder) {
  struct statvfs system {};
  std::error_code error;
  if (::geteuid() != 0 || ::statvfs(folder.c_str(), &system) != 0 || (system.f_flag & ST_NOSUID) != 0) return {};
  const auto copy = folder / "setpriv";
  std::filesystem::copy_file("/usr/bin/setpriv", copy, error);
  if (error) return {};
  for (const auto& [path, mode] : {std::pair{copy, 04750}, std::pair{folder, 0710}}) {
    if (::chown(path.c_str(), 0, test_support::kNobody) != 0 || ::chmod(path.c_str(), mode) != 0) return {};
  }
  return copy;
}

// Every wait for a keeper ends within its bound: the keeper's killing rounds end at its limit
// even where orphans keep coming and it cannot list its children (no /proc) or where a
// descendant cannot be killed (a process of the superuser under a keeper of "nobody"), and
// this process kills a keeper that has not ended within its limit (a stopped keeper). What
// could not be ended is left running (which shows that the case made what it meant to), and
// is ended by the test.
TEST(ChildKeeper, EveryWaitForAKeeperEndsWithinItsBound) {
  struct Case {
    const char* name;
    Apart apart;
    // "$0": a word that marks what the case leaves running; "$1": a folder with a setuid setpriv
    std::string script;
    int status;  // the wait status that the wait gives
  };
  const std::string loop = "sh -c 'while :; do sh -c \"sleep 0.01 &\"; sleep 0.05; done' \"$0\"";
  const Case cases[] = {
      {"without /proc, a detached process that keeps leaving orphans", Apart::WithoutProc,
       "setsid " + loop + " </dev/null >/dev/null 2>&1 & sleep 0.2; exit 3", 3 << 8},
      {"a descendant that the keeper may not kill", Apart::Unprivileged,
       "\"$1/setpriv\" --reuid=0 --regid=0 --clear-groups sh -c 'while :; do sleep 1; done' \"$0\" "
       "</dev/null >/dev/null 2>&1 & sleep 0.2; exit 3",
       3 << 8},
      {"a keeper that is stopped", Apart::KeeperStopped, "while :; do sleep 1; done", SIGKILL},
  };
  for (const Case& c : cases) {
    const test_support::TempTree temp;
    const std::string marker = "bounded" + std::to_string(::getpid());
    if (c.apart == Apart::Unprivileged && !setuid_setpriv(temp.root())) {
      std::cout << "skipped: " << c.name << ": needs root and a file system that honours set-user-id bits\n";
      continue;
    }
    const ForkedEnd end = run_forked(
        [&](int told) {
          if (!set_apart(c.apart)) return kSetApart;
          auto child = platform::ChildProcess::spawn(
              platform::ChildCommand{{"/bin/sh", "-c", c.script, marker, temp.root().string()}, nullptr, false, false});
          if (!child) return kNotStarted;
          tell(told, child->keeper_id());
          tell(told, child->id());
          if (c.apart == Apart::KeeperStopped) {
            ::kill(child->keeper_id(), SIGSTOP);
            (void)child->kill();
          }
          const auto began = std::chrono::steady_clock::now();
          const auto status = child->wait();
          tell(told,
               std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count());
          if (!status) return kNoStatus;
          tell(told, *status);
          return 0;
        },
        std::chrono::seconds(30));
    const auto left = marked_processes(marker);
    for (const pid_t pid : left) (void)::kill(pid, SIGKILL);
    for (std::size_t i = 0; i < 2 && i < end.told.size(); ++i) (void)::kill(static_cast<pid_t>(end.told[i]), SIGKILL);
    if (end.code == kSetApart) {
      std::cout << "skipped: " << c.name << ": cannot be set apart here\n";
      continue;
    }
    EXPECT_THAT(left, testing::Not(IsEmpty())) << c.name;
    EXPECT_EQ(end.code, 0) << c.name << " (128 + 14: the wait did not end within 30 s)";
    if (end.code != 0 || end.told.size() != 4) continue;
    EXPECT_LT(end.told[2], (platform::kKeeperEndingLimit + platform::kKilledKeeperLimit + 2s).count()) << c.name;
    EXPECT_EQ(end.told[3], c.status) << c.name;
  }
}

// Holds every program that this process and what it starts execute from now on in `execve`, as
// a file system that does not answer would: no keeper gets to report its start, whether it
// executes the program again or starts the child itself. A call held so is never answered, and
// ends when its caller is killed. The listener it returns must stay open (closing it lets the
// calls fail); -1 where no such filter can be installed here.
int hold_every_exec() {
  return install_filter(
      {
          BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_execve, 2, 0),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_execveat, 1, 0),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
      },
      SECCOMP_FILTER_FLAG_NEW_LISTENER);
}

// A keeper that never reports its start (held in `exec`) holds nothing for ever: the start
// waits `kKeeperStartLimit` for it at the most, and then ends it within the bounds of a keeper's
// end; one that ends before it reports says so in its own words; and an ending signal that comes
// meanwhile, which only the starting thread can take, ends this process within the bounds of
// the ending signals.
TEST(ChildKeeper, EveryWaitOfAStartIsBounded) {
  enum class Meanwhile { Nothing, KeeperKilled, Terminated };
  struct Case {
    const char* name;
    Meanwhile meanwhile;
  };
  constexpr int kStarted = 12;  // the child started after all
  const Case cases[] = {
      {"the keeper is left to its limit", Meanwhile::Nothing},
      {"the keeper is killed before it reports", Meanwhile::KeeperKilled},
      {"SIGTERM while the start waits", Meanwhile::Terminated},
  };
  for (const Case& c : cases) {
    const ForkedEnd end = run_forked(
        [&](int told) {
          const int listener = hold_every_exec();
          if (listener < 0) return kSetApart;
          std::thread meddler([&] {
            sigset_t ending;
            ::sigemptyset(&ending);
            for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaddset(&ending, signal);
            ::pthread_sigmask(SIG_BLOCK, &ending, nullptr);
            seccomp_notif held{};
            if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &held) != 0) return;
            if (c.meanwhile == Meanwhile::KeeperKilled) {
              for (const pid_t keeper : test_support::live_children()) ::kill(keeper, SIGKILL);
            }
            if (c.meanwhile == Meanwhile::Terminated) {
              std::this_thread::sleep_for(200ms);
              tell(told, monotonic_ms());
              ::kill(::getpid(), SIGTERM);
            }
          });
          const auto began = std::chrono::steady_clock::now();
          auto child = platform::ChildProcess::spawn(platform::ChildCommand{{"true"}, nullptr, false, false});
          const auto took =
              std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
          meddler.join();
          tell(told, took.count());
          if (child) return kStarted;
          tell(told, child.error() == platform::KeeperStartError::Unreported);
          tell(told, child.error() == platform::KeeperStartError::EndedUnreported);
          tell(told, child.error() == std::errc::timed_out);
          return 0;
        },
        std::chrono::seconds(60));
    const long ended_at = monotonic_ms();
    if (end.code == kSetApart) {
      std::cout << "skipped: " << c.name << ": cannot hold a program in exec here\n";
      continue;
    }
    if (c.meanwhile == Meanwhile::Terminated) {
      EXPECT_EQ(end.code, 128 + SIGTERM) << c.name;
      if (end.told.empty()) continue;
      EXPECT_LT(ended_at - end.told[0], (platform::kGroupEndingGrace + platform::kKeeperKillingTime + 2s).count())
          << c.name;
      continue;
    }
    EXPECT_EQ(end.code, 0) << c.name << " (128 + 14: the start did not end within 60 s)";
    if (end.code != 0 || end.told.size() != 4) continue;
    if (c.meanwhile == Meanwhile::Nothing) {
      EXPECT_GE(end.told[0], platform::kKeeperStartLimit.count()) << c.name;
      EXPECT_LT(
          end.told[0],
          (platform::kKeeperStartLimit + platform::kKeeperEndingLimit + platform::kKilledKeeperLimit + 2s).count())
          << c.name;
      EXPECT_EQ(end.told[1], 1) << c.name << ": told as not reported in time";
      EXPECT_EQ(end.told[3], 1) << c.name << ": a time-out still";
    } else {
      EXPECT_LT(end.told[0], 5000) << c.name;
      EXPECT_EQ(end.told[2], 1) << c.name << ": told as a keeper that ended first";
    }
  }
}

// Where close_range is refused, a keeper closes the descriptors that /proc/self/fd lists, not
// every number up to the open-file limit: under a filter that refuses close_range and kills a
// process that closes a descriptor in the upper quarter of the limit (raised as far as it may
// be), the child starts, and without the descriptor in the middle of it that this process holds
// without close-on-exec.
TEST(ChildKeeper, WithoutCloseRangeTheDescriptorsThatAreOpenAreClosed) {
  if (kArchitecture == 0) GTEST_SKIP() << "no seccomp filter written for this architecture";
  const ForkedEnd end = run_forked(
      [&](int) {
        rlimit limit{};
        const rlimit many{1U << 20, 1U << 20};
        if (::setrlimit(RLIMIT_NOFILE, &many) != 0 && ::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
          limit.rlim_cur = limit.rlim_max;
          (void)::setrlimit(RLIMIT_NOFILE, &limit);
        }
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < 1024 || limit.rlim_cur > (1U << 30)) {
          return kSetApart;
        }
        const int held = static_cast<int>(limit.rlim_cur / 2);
        const auto fatal = static_cast<std::uint32_t>(limit.rlim_cur / 4 * 3);
        const int null = ::open("/dev/null", O_RDONLY);
        if (null < 0 || ::dup2(null, held) != held) return kSetApart;
        const int installed = install_filter({
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_close_range, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_close, 0, 3),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
            BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, fatal, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        });
        if (installed != 0) return kSetApart;
        auto child = platform::ChildProcess::spawn(platform::ChildCommand{
            {"/bin/sh", "-c", "[ -e /dev/fd/" + std::to_string(held) + " ] && exit 1; exit 0"}, nullptr, false, false});
        if (!child) return kNotStarted;
        const auto status = child->wait();
        return !status ? kNoStatus : WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
      },
      std::chrono::seconds(60));
  if (end.code == kSetApart) GTEST_SKIP() << "cannot raise the open-file limit or install a seccomp filter here";
  EXPECT_NE(end.code, kNotStarted) << "the keeper closed a descriptor that was not open";
  EXPECT_EQ(end.code, 0) << "1: the child holds the descriptor; 128 + 14: it did not end within 60 s";
}

}  // namespace

// Child processes: pipes, start failures, working folder, poll, kill and wait, signals, inherited pipes.
#include "platform/process/child_process.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/live_children.hpp"
#include "support/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using platform::ChildCommand;
using platform::ChildProcess;
using testing::IsEmpty;

std::string read_all(const platform::FileDescriptor& fd) {
  std::string out;
  std::array<char, 4096> buffer;
  for (;;) {
    auto n = platform::read_some(fd, buffer);
    if (!n || *n == 0) return out;
    out.append(buffer.data(), *n);
  }
}

class ChildProcessTest : public testing::Test {
 protected:
  void TearDown() override { EXPECT_THAT(test_support::live_children(), IsEmpty()); }
};

TEST_F(ChildProcessTest, PipesCarryInputAndOutputAndTheStatusIsKept) {
  auto child = ChildProcess::spawn(ChildCommand{
      {"python3", "-c", "import sys; sys.stdout.write(sys.stdin.read().upper()); sys.exit(3)"}, nullptr, true, true});
  ASSERT_TRUE(child.has_value()) << child.error().message();
  auto input = child->take_stdin();
  auto output = child->take_stdout();
  ASSERT_TRUE(input && output);
  EXPECT_FALSE(child->take_stdin().has_value());
  ASSERT_TRUE(platform::write_all(*input, "hello\n").has_value());
  input->reset();
  EXPECT_EQ(read_all(*output), "HELLO\n");
  auto status = child->wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 3);
  EXPECT_EQ(child->wait().value(), *status);  // known status, no second wait
  EXPECT_TRUE(child->kill().has_value());     // nothing is sent to a reaped child
}

TEST_F(ChildProcessTest, StartFailuresAreErrorValues) {
  auto missing = ChildProcess::spawn(ChildCommand{{"/nonexistent/program"}, nullptr, true, true});
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(missing.error() == std::errc::no_such_file_or_directory) << missing.error().message();
  auto empty = ChildProcess::spawn(ChildCommand{});
  ASSERT_FALSE(empty.has_value());
  EXPECT_TRUE(empty.error() == std::errc::invalid_argument) << empty.error().message();
  const platform::FileDescriptor closed;
  auto bad_folder = ChildProcess::spawn(ChildCommand{{"true"}, &closed, false, false});
  EXPECT_FALSE(bad_folder.has_value());
}

// The child runs in the folder that was opened, whatever its path names when it starts: the
// folder renamed away and a link, or another folder, put in its place.
TEST_F(ChildProcessTest, RunsInTheOpenedFolderWhateverItsPathNamesByThen) {
  struct Case {
    const char* name;
    bool link;  // a link to another folder in its place, else another folder
  };
  for (const Case& c : {Case{"a link in its place", true}, Case{"another folder in its place", false}}) {
    const test_support::TempTree temp;
    const fs::path scratch = temp.folder("scratch");
    const platform::FileDescriptor opened(::open(scratch.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(opened.valid()) << c.name;
    fs::rename(scratch, temp.root() / "moved");
    temp.folder("victim");
    if (c.link) {
      temp.link("scratch", (temp.root() / "victim").string());
    } else {
      temp.folder("scratch");
    }
    auto child = ChildProcess::spawn(ChildCommand{{"pwd", "-P"}, &opened, false, true});
    ASSERT_TRUE(child.has_value()) << c.name;
    EXPECT_EQ(read_all(*child->take_stdout()), (temp.root() / "moved").string() + "\n") << c.name;
    EXPECT_TRUE(child->wait().has_value()) << c.name;
  }
}

// A folder opened while standard input was closed lies on descriptor 0, where the child's input
// pipe goes: the child still starts in it.
TEST_F(ChildProcessTest, AFolderOpenedOnAStandardStreamIsTheOneTheChildStartsIn) {
  const test_support::TempTree temp;
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  ::close(STDIN_FILENO);
  platform::FileDescriptor opened(::open(temp.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  EXPECT_EQ(opened.get(), STDIN_FILENO);
  auto child = ChildProcess::spawn(ChildCommand{{"pwd", "-P"}, &opened, true, true});
  opened.reset();
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ASSERT_TRUE(child.has_value());
  child->take_stdin().reset();
  EXPECT_EQ(read_all(*child->take_stdout()), temp.root().string() + "\n");
  EXPECT_TRUE(child->wait().has_value());
}

TEST_F(ChildProcessTest, PollKillAndWait) {
  auto child = ChildProcess::spawn(ChildCommand{{"sleep", "30"}, nullptr, false, false});
  ASSERT_TRUE(child.has_value());
  auto running = child->try_wait();
  ASSERT_TRUE(running.has_value());
  EXPECT_EQ(*running, std::nullopt);
  ASSERT_TRUE(child->kill().has_value());
  auto status = child->wait();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSIGNALED(*status));
  EXPECT_EQ(WTERMSIG(*status), SIGKILL);
  auto polled = child->try_wait();
  ASSERT_TRUE(polled.has_value());
  EXPECT_EQ(*polled, std::optional<int>(*status));
}

// The child leads a group of its own, and what it started in that group is stopped with it:
// when it ends by itself and is reaped, and when it is killed or dropped.
TEST_F(ChildProcessTest, WhatAChildStartedIsStoppedWithIt) {
  enum class End { Ends, Killed, Dropped };
  for (const End end : {End::Ends, End::Killed, End::Dropped}) {
    const std::string rest = end == End::Ends ? "exit 0" : "exec sleep 30 >/dev/null";
    auto child = ChildProcess::spawn(
        ChildCommand{{"/bin/sh", "-c", "sleep 30 >/dev/null 2>&1 & echo $!; " + rest}, nullptr, false, true});
    ASSERT_TRUE(child.has_value());
    EXPECT_EQ(::getpgid(child->id()), child->id());
    const pid_t started = std::stoi(read_all(*child->take_stdout()));
    EXPECT_EQ(::getpgid(started), child->id());
    if (end == End::Killed) {
      ASSERT_TRUE(child->kill().has_value());
    }
    if (end == End::Dropped) {
      *child = ChildProcess();
    } else {
      ASSERT_TRUE(child->wait().has_value());
    }
    EXPECT_TRUE(test_support::stops_running(started)) << static_cast<int>(end);
  }
}

// Whether a child has ended is known without reaping it or its keeper (the one child of this
// process), so its group can still be stopped.
TEST_F(ChildProcessTest, HasEndedLeavesTheChildToBeReaped) {
  auto child = ChildProcess::spawn(ChildCommand{{"/bin/sh", "-c", "read x; exit 5"}, nullptr, true, false});
  ASSERT_TRUE(child.has_value());
  EXPECT_EQ(child->has_ended(), false);
  child->take_stdin().reset();
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (child->has_ended() != true && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(child->has_ended(), true);
  EXPECT_THAT(test_support::live_children(), testing::ElementsAre(child->keeper_id()));  // not reaped
  auto status = child->try_wait();
  ASSERT_TRUE(status.has_value() && status->has_value());
  EXPECT_EQ(WEXITSTATUS(**status), 5);
}

TEST_F(ChildProcessTest, DroppingARunningChildKillsAndReapsIt) {
  const auto start = std::chrono::steady_clock::now();
  {
    auto child = ChildProcess::spawn(ChildCommand{{"sleep", "30"}, nullptr, true, true});
    ASSERT_TRUE(child.has_value());
    EXPECT_THAT(test_support::live_children(), testing::ElementsAre(child->keeper_id()));
  }
  EXPECT_THAT(test_support::live_children(), IsEmpty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(ChildProcessTest, TheChildGetsDefaultSignalDispositionsAndNoBlockedSignals) {
  // This process ignores SIGPIPE (as the linter does) and this thread blocks SIGUSR1.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  sigset_t usr1, old_mask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, &old_mask);

  auto child = ChildProcess::spawn(ChildCommand{{"cat", "/proc/self/status"}, nullptr, false, true});

  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGPIPE, &previous, nullptr);
  ASSERT_TRUE(child.has_value());
  const std::string status = read_all(*child->take_stdout());
  EXPECT_THAT(status, testing::HasSubstr("SigBlk:\t0000000000000000\n"));
  // glibc's posix_spawn leaves its two internal signals (32 and 33) ignored; every signal a
  // program can use is back at its default.
  const std::size_t ignored_at = status.find("SigIgn:\t");
  ASSERT_NE(ignored_at, std::string::npos);
  const unsigned long long ignored = std::stoull(status.substr(ignored_at + 8, 16), nullptr, 16);
  EXPECT_EQ(ignored & ~0x180000000ULL, 0u) << status.substr(ignored_at, 24);
  EXPECT_TRUE(child->wait().has_value());
}

TEST_F(ChildProcessTest, AChildInheritsNoPipeOfAnotherChild) {
  auto first = ChildProcess::spawn(ChildCommand{{"sleep", "30"}, nullptr, true, true});
  ASSERT_TRUE(first.has_value());
  const std::string first_in = test_support::descriptor_target(first->id(), 0);
  const std::string first_out = test_support::descriptor_target(first->id(), 1);
  ASSERT_THAT(first_in, testing::StartsWith("pipe:"));
  ASSERT_THAT(first_out, testing::StartsWith("pipe:"));

  // The second child lists every descriptor it holds above the standard streams.
  auto second = ChildProcess::spawn(ChildCommand{{"python3", "-c",
                                                  "import os\n"
                                                  "for f in os.listdir('/proc/self/fd'):\n"
                                                  "    try: print(os.readlink('/proc/self/fd/' + f))\n"
                                                  "    except OSError: pass\n"},
                                                 nullptr,
                                                 true,
                                                 true});
  ASSERT_TRUE(second.has_value());
  const std::string listing = read_all(*second->take_stdout());
  EXPECT_THAT(listing, testing::HasSubstr("pipe:"));  // its own standard streams
  EXPECT_THAT(listing, testing::Not(testing::HasSubstr(first_in)));
  EXPECT_THAT(listing, testing::Not(testing::HasSubstr(first_out)));
  EXPECT_TRUE(second->wait().has_value());
}

TEST_F(ChildProcessTest, WritingToAGoneReaderIsAnErrorNotASignal) {
  platform::block_sigpipe_in_this_thread();
  auto child = ChildProcess::spawn(ChildCommand{{"true"}, nullptr, true, false});
  ASSERT_TRUE(child.has_value());
  auto input = child->take_stdin();
  ASSERT_TRUE(child->wait().has_value());
  auto written = platform::write_all(*input, "after the reader is gone");
  ASSERT_FALSE(written.has_value());
  EXPECT_TRUE(written.error() == std::errc::broken_pipe) << written.error().message();
  // drop the SIGPIPE left pending on this thread before unblocking it
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  timespec no_wait{};
  sigtimedwait(&pipe_only, nullptr, &no_wait);
  pthread_sigmask(SIG_UNBLOCK, &pipe_only, nullptr);
}

}  // namespace

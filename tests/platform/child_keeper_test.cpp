// Each child program runs under a keeper of its own: what it leaves behind (a session of its
// own, a double fork, a descendant that changes its id every few milliseconds) ends with it,
// however it ends; what it leaves while it runs is reaped as it ends, so no zombie stays; and
// nothing this process started otherwise is signalled or reaped.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/child_process.hpp"
#include "platform/process/run_child.hpp"
#include "support/live_children.hpp"
#include "support/temp_tree.hpp"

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

}  // namespace

// Descendants left behind by a child that has ended: while this process adopts them, they are
// ended and reaped when the child is reaped, however far they went (a session of their own, a
// descendant of their own); a child that this process started and that still runs is left
// alone; without adoption they outlive the child.
#include "platform/process/adopted_children.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/run_child.hpp"
#include "support/live_children.hpp"
#include "support/temp_tree.hpp"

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

// Runs `script` (with "$D" the temporary folder) to its end; it writes the ids of what it
// leaves behind into the files `left`. A process that leaves the group writes its id only once
// it is in its own session, and the script waits for that: the end of the script kills what is
// still in its group, so a slow machine would otherwise end it before it got away.
std::vector<pid_t> run_and_leave(const test_support::TempTree& temp, const std::string& script,
                                 const std::vector<std::string>& left) {
  const platform::ChildCommand command{
      {"/bin/sh", "-c", script, "sh", temp.root().string()}, nullptr, false, false, false};
  auto finished = platform::run_child(command, std::chrono::steady_clock::now() + 20s);
  EXPECT_TRUE(finished) << script;
  return written_ids(temp, left);
}

TEST(AdoptOrphans, WhatAChildLeavesBehindEndsWithItOnlyWhileAdopting) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {"a process in a session of its own",
       R"(D=$1; setsid sh -c 'echo $$ > "$1/a"; exec sleep 30' sh "$D" >/dev/null 2>&1 &
          while [ ! -s "$D/a" ]; do sleep 0.01; done)",
       {"a"}},
      {"one that ignores SIGTERM and leaves its group",
       R"(D=$1; setsid sh -c 'trap "" TERM; echo $$ > "$1/a"; exec sleep 30' sh "$D" >/dev/null 2>&1 &
          while [ ! -s "$D/a" ]; do sleep 0.01; done)",
       {"a"}},
      {"one with a descendant of its own in yet another session",
       R"(D=$1; setsid sh -c 'setsid sleep 30 & echo $! > "$1/b"; exec sleep 30' sh "$D" >/dev/null 2>&1 &
          echo $! > "$D/a"; while [ ! -s "$D/b" ]; do sleep 0.01; done)",
       {"a", "b"}},
  };
  for (const Case& c : cases) {
    for (const bool adopting : {true, false}) {
      const test_support::TempTree temp;
      std::vector<pid_t> left;
      {
        std::optional<platform::AdoptOrphans> adoption;
        if (adopting) adoption.emplace();
        left = run_and_leave(temp, c.script, c.left);
        ASSERT_EQ(left.size(), c.left.size()) << c.name;
        for (const pid_t pid : left) {
          EXPECT_EQ(test_support::process_runs(pid), !adopting) << c.name << ", adopting " << adopting;
        }
      }
      // what adoption ended was reaped here too, and nothing is left to end later
      EXPECT_THAT(test_support::live_children(), IsEmpty()) << c.name;
      for (const pid_t pid : left) (void)::kill(pid, SIGKILL);
    }
  }
}

TEST(AdoptOrphans, AStartedChildThatStillRunsIsLeftAlone) {
  const test_support::TempTree temp;
  const platform::AdoptOrphans adoption;
  auto running = platform::ChildProcess::spawn(platform::ChildCommand{{"sleep", "30"}, nullptr, false, false});
  ASSERT_TRUE(running);
  const auto left = run_and_leave(temp, R"(setsid sleep 30 >/dev/null 2>&1 & echo $! > "$1/a")", {"a"});
  ASSERT_EQ(left.size(), 1u);
  EXPECT_FALSE(test_support::process_runs(left.front()));
  const auto ended = running->has_ended();
  ASSERT_TRUE(ended);
  EXPECT_FALSE(*ended);
  EXPECT_TRUE(running->kill());
  EXPECT_TRUE(running->wait());
  EXPECT_THAT(test_support::live_children(), IsEmpty());
}

}  // namespace

// Children run to their end: both output streams read together, exit codes and signals, an
// empty standard input, the deadline that kills a child with what it started, a child that
// ends while what it started holds its pipes, and a program that cannot start.
#include "platform/process/run_child.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/live_children.hpp"
#include "support/temp_tree.hpp"

namespace {

using platform::ChildCommand;
using platform::ChildRunError;
using platform::run_child;
using testing::IsEmpty;
using namespace std::chrono_literals;

ChildCommand shell(std::string script) {
  return ChildCommand{{"/bin/sh", "-c", std::move(script)}, nullptr, true, true, true};
}

std::optional<std::chrono::steady_clock::time_point> in(std::chrono::milliseconds limit) {
  return std::chrono::steady_clock::now() + limit;
}

// A run of a script that writes the id of what it starts into a file and then outlasts its
// deadline: the outcome, the id written, and how long the run took.
struct RunPastDeadline {
  std::expected<platform::FinishedChild, ChildRunError> outcome;
  std::optional<pid_t> started;
  std::chrono::steady_clock::duration took;
};

// Runs `script` until it wrote its id into `pid_file` before its deadline passed, from `first`
// on and twice as long each time (a loaded machine may not even start the shell within a short
// deadline); at most six runs, the last one's id none when none was written.
RunPastDeadline run_past_deadline(const std::string& script, const std::filesystem::path& pid_file,
                                  std::chrono::milliseconds first) {
  std::chrono::milliseconds limit = first;
  for (int run = 1;; ++run, limit *= 2) {
    std::filesystem::remove(pid_file);
    const auto start = std::chrono::steady_clock::now();
    auto outcome = run_child(shell(script), in(limit));
    const auto took = std::chrono::steady_clock::now() - start;
    std::ifstream text(pid_file);
    pid_t id = 0;
    if (text >> id) return {std::move(outcome), id, took};
    if (run == 6) return {std::move(outcome), std::nullopt, took};
  }
}

class RunChildTest : public testing::Test {
 protected:
  void TearDown() override { EXPECT_THAT(test_support::live_children(), IsEmpty()); }
};

TEST_F(RunChildTest, OutcomesOfChildrenThatEnd) {
  struct Case {
    std::string name;
    std::string script;
    std::optional<int> exit_code;
    std::string output;
    std::string errors;
  };
  const Case cases[] = {
      {"both streams", "printf out; printf err >&2", 0, "out", "err"},
      {"an exit code", "printf partial; exit 3", 3, "partial", ""},
      {"a signal has no exit code", "kill -TERM $$", std::nullopt, "", ""},
      {"standard input is empty", "cat; echo end", 0, "end\n", ""},
  };
  for (const Case& c : cases) {
    auto finished = run_child(shell(c.script), in(20s));
    ASSERT_TRUE(finished) << c.name;
    EXPECT_EQ(finished->exit_code, c.exit_code) << c.name;
    EXPECT_EQ(finished->output, c.output) << c.name;
    EXPECT_EQ(finished->errors, c.errors) << c.name;
  }
}

// Each stream gets far more than a pipe holds; reading one to its end before the other would
// leave the child blocked on the other for ever.
TEST_F(RunChildTest, LargeOutputOnBothStreamsDoesNotStall) {
  auto finished =
      run_child(shell("head -c 1000000 /dev/zero >&2; head -c 1000000 /dev/zero; head -c 5 /dev/zero >&2"), in(20s));
  ASSERT_TRUE(finished);
  EXPECT_EQ(finished->output.size(), 1000000u);
  EXPECT_EQ(finished->errors.size(), 1000005u);
}

// A stream may reach the limit; one byte more stops the child, whichever stream it is on, and
// a child that prints without end is stopped long before its deadline.
TEST_F(RunChildTest, OutputPastTheLimitStopsTheChild) {
  struct Case {
    std::string name;
    std::string script;
    bool stopped;
    bool on_standard_error;
  };
  const Case cases[] = {
      {"exactly the limit on both streams", "head -c 1000 /dev/zero; head -c 1000 /dev/zero >&2", false, false},
      {"one byte more on standard output", "head -c 1001 /dev/zero; exec sleep 30", true, false},
      {"one byte more on standard error", "head -c 1001 /dev/zero >&2; exec sleep 30", true, true},
      {"without end on standard output", "exec yes", true, false},
      {"without end on standard error", "exec yes >&2", true, true},
  };
  for (const Case& c : cases) {
    auto finished = run_child(shell(c.script), in(20s), 1000);
    ASSERT_EQ(finished.has_value(), !c.stopped) << c.name;
    if (!c.stopped) {
      EXPECT_EQ(finished->output.size() + finished->errors.size(), 2000u) << c.name;
      continue;
    }
    EXPECT_EQ(finished.error().kind, ChildRunError::Kind::TooMuchOutput) << c.name;
    EXPECT_EQ(finished.error().on_standard_error, c.on_standard_error) << c.name;
    EXPECT_EQ(platform::too_much_output_text(finished.error()),
              std::string("wrote more than 1000 bytes to its ") +
                  (c.on_standard_error ? "standard error" : "standard output"))
        << c.name;
  }
  ChildRunError default_limit{ChildRunError::Kind::TooMuchOutput, {}, false, platform::kChildOutputLimit};
  EXPECT_EQ(platform::too_much_output_text(default_limit), "wrote more than 16 MiB to its standard output");
}

// The deadline stops the child and what it started.
TEST_F(RunChildTest, DeadlineKillsAChildThatHangs) {
  const test_support::TempTree temp;
  const auto pid_file = temp.root() / "started.pid";
  const auto run =
      run_past_deadline("sleep 30 >/dev/null 2>&1 & echo $! >" + pid_file.string() + "; printf started; exec sleep 30",
                        pid_file, 200ms);
  ASSERT_FALSE(run.outcome);
  EXPECT_EQ(run.outcome.error().kind, ChildRunError::Kind::TimedOut);
  EXPECT_LT(run.took, 10s);
  ASSERT_TRUE(run.started);
  EXPECT_TRUE(test_support::stops_running(*run.started));
}

// A child past its deadline is first asked to end, so that it can stop what it started in a
// group of its own, which the kill of its group would not reach; one that does not end when
// asked is killed after the grace.
TEST_F(RunChildTest, DeadlineAsksTheChildToEndBeforeKillingIt) {
  const test_support::TempTree temp;
  const std::string pid_file = (temp.root() / "apart.pid").string();
  // The process apart writes its id once it is in its own session, so that the kill of the
  // group cannot reach it however slowly it starts; the trap waits for that id.
  const auto run =
      run_past_deadline("trap 'while [ ! -s " + pid_file + " ]; do sleep 0.01; done; kill $(cat " + pid_file +
                            "); exit 0' TERM; setsid sh -c 'echo $$ > \"$1\"; exec sleep 30' sh " + pid_file +
                            " >/dev/null 2>&1 & sleep 30 & wait",
                        pid_file, 1s);
  ASSERT_FALSE(run.outcome);
  EXPECT_EQ(run.outcome.error().kind, ChildRunError::Kind::TimedOut);
  ASSERT_TRUE(run.started);
  EXPECT_TRUE(test_support::stops_running(*run.started));

  const auto start = std::chrono::steady_clock::now();
  auto finished = run_child(shell("trap '' TERM; exec sleep 30"), in(200ms));
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().kind, ChildRunError::Kind::TimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

// A child that ends has ended, even when what it started keeps both its pipes open: what it
// wrote is taken after a short grace, its exit code kept, and what it started is stopped.
TEST_F(RunChildTest, AChildThatEndsIsNotWaitedForWhatItStarted) {
  const auto start = std::chrono::steady_clock::now();
  auto finished = run_child(shell("sleep 30 & echo $! >&2; printf report; exit 4"), in(20s));
  ASSERT_TRUE(finished);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(finished->exit_code, 4);
  EXPECT_EQ(finished->output, "report");
  const pid_t started = std::stoi(finished->errors);
  EXPECT_TRUE(test_support::stops_running(started));
}

TEST_F(RunChildTest, DeadlineAlsoHoldsWhenNothingIsPiped) {
  auto finished = run_child(ChildCommand{{"sleep", "30"}, nullptr, false, false, false}, in(200ms));
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().kind, ChildRunError::Kind::TimedOut);
}

TEST_F(RunChildTest, AProgramThatCannotStart) {
  auto finished = run_child(ChildCommand{{"/no/such/program"}, nullptr, true, true, true}, std::nullopt);
  ASSERT_FALSE(finished);
  EXPECT_EQ(finished.error().kind, ChildRunError::Kind::Start);
  EXPECT_EQ(finished.error().code, std::errc::no_such_file_or_directory);
}

}  // namespace

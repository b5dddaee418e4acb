// Starting a thread: a started thread runs its body once, away from its starter; where the
// system refuses every thread, the start is a value, and the body, never run there, stays with
// the caller to run itself.
#include "platform/thread/thread_start.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "support/unprivileged.hpp"

namespace {

TEST(ThreadStart, AStartedThreadRunsItsBodyOnceAwayFromItsStarter) {
  int runs = 0;
  std::thread::id ran_on;
  auto joined = platform::start_thread([&] {
    ++runs;
    ran_on = std::this_thread::get_id();
  });
  ASSERT_TRUE(joined.has_value()) << joined.error().message();
  joined->join();
  EXPECT_EQ(runs, 1);
  EXPECT_NE(ran_on, std::this_thread::get_id());

  std::promise<std::thread::id> detached_ran;
  auto detached_on = detached_ran.get_future();
  const auto detached = platform::start_detached_thread(
      [ran = std::move(detached_ran)]() mutable { ran.set_value(std::this_thread::get_id()); });
  ASSERT_TRUE(detached.has_value()) << detached.error().message();
  EXPECT_NE(detached_on.get(), std::this_thread::get_id());
}

TEST(ThreadStart, ARefusedStartIsAValueAndLeavesTheBodyToTheCaller) {
  const auto seen = test_support::run_refusing_threads([] {
    int runs = 0;
    const auto body = [&runs] { ++runs; };
    std::string text;
    const auto joined = platform::start_thread(body);
    text += joined ? "started; " : "refused: " + platform::refused_thread_text(joined.error()) + "; ";
    const auto detached = platform::start_detached_thread(body);
    text += detached ? "started; " : "refused: " + platform::refused_thread_text(detached.error()) + "; ";
    text += "ran " + std::to_string(runs) + " times; ";
    body();
    return text + "then " + std::to_string(runs) + " on the caller";
  });
  EXPECT_EQ(
      seen,
      "refused: the system refused a new thread (no thread left to start, or no room for its stack); refused: the "
      "system refused a new thread (no thread left to start, or no room for its stack); ran 0 times; then 1 on "
      "the caller");
}

}  // namespace

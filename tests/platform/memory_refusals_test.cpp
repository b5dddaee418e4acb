// Who waits for whom when memory is refused: the largest parse under way takes the reserve at
// once; a parse with one before it, or with the reserve held by another, waits until a parse
// ends and then asks again; a request outside the parses waits while one is under way, and at
// once fails when none is, or when its own thread's parse is.
#include "platform/alloc/memory_refusals.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

namespace {

using platform::MemoryRefusals;
using Turn = MemoryRefusals::Turn;

// What a refused request is answered on a thread of its own.
enum class Answer { AskAgain, HoldReserve, Waited, Refused };

const char* name(Answer answer) {
  switch (answer) {
    case Answer::AskAgain: return "ask again";
    case Answer::HoldReserve: return "hold the reserve";
    case Answer::Waited: return "waited";
    case Answer::Refused: return "refused";
  }
  return "";
}

struct Asker {
  std::optional<std::uint64_t> watched;  // the size of its parse, or none: a request outside
};

Answer ask(MemoryRefusals& refusals, const Asker& asker) {
  if (!asker.watched) return refusals.wait_for_release() ? Answer::Waited : Answer::Refused;
  MemoryRefusals::Watch watch(refusals, *asker.watched);
  return refusals.refused_in_watch(watch) == Turn::HoldReserve ? Answer::HoldReserve : Answer::AskAgain;
}

// A parse under way on a thread of its own, refused first when `holds` is set, until `end`.
class ParseUnderWay {
 public:
  ParseUnderWay(MemoryRefusals& refusals, std::uint64_t size, bool holds) {
    std::promise<Turn> begun;
    turn_ = begun.get_future();
    thread_ = std::thread([&refusals, size, holds, begun = std::move(begun), this]() mutable {
      MemoryRefusals::Watch watch(refusals, size);
      begun.set_value(holds ? refusals.refused_in_watch(watch) : Turn::AskAgain);
      ended_.wait(false);
    });
    turn_.wait();
  }
  ~ParseUnderWay() { end(); }
  Turn turn() { return turn_.get(); }
  void end() {
    if (!thread_.joinable()) return;
    ended_ = true;
    ended_.notify_all();
    thread_.join();
  }

 private:
  std::future<Turn> turn_;
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

TEST(MemoryRefusals, WaitsOnlyForAParseThatComesFirstOrHoldsTheReserve) {
  struct Case {
    const char* name;
    std::uint64_t under_way;  // the size of a parse under way on another thread
    bool under_way_holds;     // it was refused first, and holds the reserve
    Asker asker;
    Answer expected;  // what the refused request is answered, once the parse under way has ended if it waits
    bool waits;
  };
  const Case cases[] = {
      {"a smaller parse waits for a larger one", 100, false, {10}, Answer::AskAgain, true},
      {"an equal parse begun later waits for the earlier one", 5, false, {5}, Answer::AskAgain, true},
      {"a larger parse waits for the holder of the reserve", 10, true, {100}, Answer::AskAgain, true},
      {"a larger parse takes the reserve from under a smaller one", 10, false, {100}, Answer::HoldReserve, false},
      {"a request outside the parses waits for one under way", 5, false, {}, Answer::Waited, true},
  };
  for (const Case& c : cases) {
    MemoryRefusals refusals;
    ParseUnderWay other(refusals, c.under_way, c.under_way_holds);
    if (c.under_way_holds) {
      ASSERT_EQ(other.turn(), Turn::HoldReserve) << c.name;
    }
    std::atomic<bool> ended{false};
    auto answer = std::async(std::launch::async, [&] {
      const Answer given = ask(refusals, c.asker);
      return std::pair(given, ended.load());
    });
    if (c.waits) {
      while (refusals.waiting() == 0 && answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
      }
      ended = true;
      other.end();
    } else if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      other.end();
      ADD_FAILURE() << c.name << ": waited";
    }
    const auto [given, after_the_end] = answer.get();
    EXPECT_STREQ(name(given), name(c.expected)) << c.name;
    EXPECT_EQ(after_the_end, c.waits) << c.name << ": answered " << (c.waits ? "before" : "after") << " the end";
    EXPECT_EQ(refusals.waiting(), 0u) << c.name;
  }
}

TEST(MemoryRefusals, AnswersAtOnceWhenNothingCanComeBack) {
  MemoryRefusals refusals;
  EXPECT_FALSE(refusals.wait_for_release()) << "no parse under way";
  MemoryRefusals::Watch watch(refusals, 7);
  EXPECT_FALSE(refusals.wait_for_release()) << "its own thread's parse never ends while it waits";
  EXPECT_EQ(refusals.refused_in_watch(watch), Turn::HoldReserve) << "alone";
  EXPECT_EQ(refusals.refused_in_watch(watch), Turn::HoldReserve) << "held already";
}

// Once the holder has ended, the reserve is another's: a parse that waited for it takes it.
TEST(MemoryRefusals, TheReserveIsFreeOnceItsHolderHasEnded) {
  MemoryRefusals refusals;
  {
    ParseUnderWay holder(refusals, 50, true);
    ASSERT_EQ(holder.turn(), Turn::HoldReserve);
  }
  MemoryRefusals::Watch watch(refusals, 1);
  EXPECT_EQ(refusals.refused_in_watch(watch), Turn::HoldReserve);
}

}  // namespace

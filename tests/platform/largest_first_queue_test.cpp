// The largest-first queue: the order items come out in, and how closing ends the takers.
#include "platform/pool/largest_first_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using platform::LargestFirstQueue;

// Moves items out until take() gives back an empty optional, which happens only once the queue is
// both closed and empty. On an open queue the loop would wait for more items and not return, so
// the caller closes first.
std::vector<std::string> drain(LargestFirstQueue<std::string>& queue) {
  std::vector<std::string> out;
  while (auto item = queue.take()) out.push_back(std::move(*item));
  return out;
}

TEST(LargestFirstQueue, LargestFirstAndEqualSizesInArrivalOrder) {
  struct Case {
    std::vector<std::pair<std::uint64_t, std::string>> pushed;
    std::vector<std::string> taken;
  };
  const Case cases[] = {
      {{}, {}},
      {{{5, "a"}}, {"a"}},
      {{{1, "small"}, {9, "big"}, {4, "mid"}}, {"big", "mid", "small"}},
      {{{3, "first"}, {3, "second"}, {7, "big"}, {3, "third"}, {0, "empty"}},
       {"big", "first", "second", "third", "empty"}},
  };
  for (const Case& c : cases) {
    LargestFirstQueue<std::string> queue;
    for (const auto& [size, name] : c.pushed) queue.push(size, name);
    queue.close();
    EXPECT_EQ(drain(queue), c.taken);
  }
}

TEST(LargestFirstQueue, TakersWaitForItemsAndEndWhenClosed) {
  LargestFirstQueue<std::string> queue;
  std::atomic<int> taken{0};
  std::vector<std::jthread> takers;
  for (int i = 0; i < 3; ++i) {
    // Which taker gets which item depends on thread timing, so the takers only count what they
    // receive.
    takers.emplace_back([&] {
      while (queue.take()) taken.fetch_add(1);
    });
  }
  for (int i = 0; i < 100; ++i) queue.push(static_cast<std::uint64_t>(i % 7), std::to_string(i));
  // Items may still be queued when this runs. Closing must not drop them, or the count would end
  // below 100.
  queue.close();
  takers.clear();  // joins: every taker has seen the queue closed and empty
  EXPECT_EQ(taken.load(), 100);
  EXPECT_FALSE(queue.take().has_value());
}

}  // namespace

// The worker pool: every index runs once, slots are exclusive, results keep index order, all of
// it on the caller where no worker can start, and the affinity mask gives the process pool's size.
#include "platform/pool/worker_pool.hpp"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/unprivileged.hpp"

namespace {

using platform::WorkerPool;

// Slots number the calls running at the same time, from 0 up to the thread count, so a caller may
// keep one scratch object per slot without locking.
TEST(WorkerPool, EveryIndexOnceWithExclusiveSlots) {
  for (std::size_t threads : {1u, 2u, 8u}) {
    WorkerPool pool(threads);
    EXPECT_EQ(pool.thread_count(), threads);
    constexpr std::size_t kCount = 2000;
    std::vector<std::atomic<int>> runs(kCount);
    // Counts the calls now inside each slot. `fetch_add` returns the earlier value, so anything
    // but 0 means that two calls held the slot together.
    std::vector<std::atomic<int>> busy(threads);
    std::atomic<bool> shared_slot{false};
    pool.for_each_index(kCount, [&](std::size_t index, std::size_t slot) {
      // A failed ASSERT leaves only this one call, before `busy` is indexed out of range.
      ASSERT_LT(slot, threads);
      if (busy[slot].fetch_add(1) != 0) shared_slot = true;
      runs[index].fetch_add(1);
      busy[slot].fetch_sub(1);
    });
    for (std::size_t i = 0; i < kCount; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
    EXPECT_FALSE(shared_slot.load()) << threads;
  }
}

TEST(WorkerPool, MapKeepsIndexOrder) {
  WorkerPool pool(4);
  const auto squares = pool.map<std::size_t>(500, [](std::size_t i, std::size_t) {
    // Yielding on some indices lets later ones finish first, so the order has to come from the
    // index and not from completion.
    if (i % 7 == 0) std::this_thread::yield();
    return i * i;
  });
  ASSERT_EQ(squares.size(), 500u);
  for (std::size_t i = 0; i < squares.size(); ++i) EXPECT_EQ(squares[i], i * i);
  EXPECT_TRUE(pool.map<int>(0, [](std::size_t, std::size_t) { return 1; }).empty());
}

TEST(WorkerPool, ManyThreadsReallyRunAtOnce) {
  // two tasks that wait for each other finish only when two threads take them together
  WorkerPool pool(2);
  std::atomic<int> arrived{0};
  // With a single thread the first task would wait forever, so a failure here shows as a hang.
  pool.for_each_index(2, [&](std::size_t, std::size_t) {
    arrived.fetch_add(1);
    while (arrived.load() < 2) std::this_thread::yield();
  });
  EXPECT_EQ(arrived.load(), 2);
}

TEST(WorkerPool, WhereNoWorkerCanStartTheCallerDoesAllTheWork) {
  const auto seen = test_support::run_refusing_threads([] {
    // Eight threads are asked for, but none can start. The plain counters and the set are
    // unsynchronised, which holds only while the caller runs every index itself.
    const WorkerPool pool(8);
    std::vector<int> runs(100);
    std::set<std::size_t> slots;
    pool.for_each_index(runs.size(), [&](std::size_t index, std::size_t slot) {
      ++runs[index];
      slots.insert(slot);
    });
    const auto squares = pool.map<std::size_t>(5, [](std::size_t i, std::size_t) { return i * i; });
    const auto once = std::count(runs.begin(), runs.end(), 1);
    std::string text = std::to_string(once) + " indices once";
    // The set holds each slot once and in order, so work done on the caller adds just `, slot 0`.
    for (const std::size_t slot : slots) text.append(", slot ").append(std::to_string(slot));
    for (const std::size_t square : squares) text.append(" ").append(std::to_string(square));
    return text;
  });
  EXPECT_EQ(seen, "100 indices once, slot 0 0 1 4 9 16");
}

TEST(WorkerPool, ProcessPoolFollowsTheAffinityMask) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  EXPECT_EQ(platform::available_processors(), static_cast<std::size_t>(CPU_COUNT(&set)));
  EXPECT_EQ(WorkerPool::process().thread_count(), platform::available_processors());
  // Equal addresses show that repeated calls give the same pool.
  EXPECT_EQ(&WorkerPool::process(), &WorkerPool::process());
}

}  // namespace

// The reserve: blocks taken in order from one region, each with its size, aligned, zeroed when
// asked even where an earlier block was; none past the region; the region whole again once
// every block is given back.
#include "platform/alloc/memory_reserve.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(MemoryReserve, HandsOutBlocksInOrderAndIsWholeAgainOnceAllAreBack) {
  platform::MemoryReserve reserve(1 << 16);
  ASSERT_EQ(reserve.capacity(), std::size_t{1} << 16);
  void* first = reserve.take(100, false);
  void* second = reserve.take(7, false);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(reserve.holds(first));
  EXPECT_TRUE(reserve.holds(second));
  EXPECT_FALSE(reserve.holds(&reserve));
  EXPECT_EQ(reserve.size_of(first), 100u);
  EXPECT_EQ(reserve.size_of(second), 7u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % alignof(std::max_align_t), 0u);
  EXPECT_GE(static_cast<char*>(second) - static_cast<char*>(first), 100);
  std::memset(first, 0xAB, 100);
  EXPECT_EQ(reserve.take(1 << 16, false), nullptr) << "larger than the rest of the region";
  reserve.release(first);
  EXPECT_GT(reserve.in_use(), 0u) << "a block is still out";
  reserve.release(second);
  EXPECT_EQ(reserve.in_use(), 0u);
  auto* again = static_cast<unsigned char*>(reserve.take(100, true));
  EXPECT_EQ(again, first) << "the region is reused from its start";
  for (int i = 0; i < 100; ++i) ASSERT_EQ(again[i], 0) << i;
  reserve.release(again);
}

}  // namespace

// IdMap: lookups agree with an ordered map through growth and colliding ids.
#include "norvel-config/id_map.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

namespace {

TEST(IdMap, AgreesWithAnOrderedMapThroughGrowthAndCollisions) {
  norvel_config::IdMap<std::uint32_t> map;
  std::map<std::uintptr_t, std::uint32_t> expected;
  EXPECT_EQ(map.find(16), nullptr);
  std::mt19937_64 random(7);
  for (std::uint32_t i = 0; i < 20000; ++i) {
    // a third of the keys land on one slot of a small table, the rest anywhere
    const std::uintptr_t key = (i % 3 == 0) ? (std::uintptr_t{i} + 1) * 16 * 1024 : (random() | 1) << 4;
    map.insert_or_assign(key, i);
    expected[key] = i;
  }
  map.insert_or_assign(expected.begin()->first, 99);  // overwrite keeps one entry
  expected.begin()->second = 99;
  for (const auto& [key, value] : expected) {
    const std::uint32_t* found = map.find(key);
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(*found, value) << key;
  }
  EXPECT_EQ(map.find(8), nullptr);
  map.clear();
  EXPECT_EQ(map.find(expected.begin()->first), nullptr);
}

}  // namespace

#include "norvel-language/yaml_scanner_state.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using norvel_language::compact_yaml_state;
using norvel_language::expand_yaml_state;

// A state as the YAML scanner writes it: its five header numbers, then (kind, column) a level.
std::string scanner_state(const std::vector<std::pair<char, int>>& levels) {
  std::string out;
  const auto put = [&](int value) {
    const auto number = static_cast<std::int16_t>(value);
    char bytes[sizeof number];
    std::memcpy(bytes, &number, sizeof number);
    out.append(bytes, sizeof number);
  };
  for (const int header : {7, 3, -1, -1, 0}) put(header);
  for (const auto& [kind, column] : levels) {
    put(kind);
    put(column);
  }
  return out;
}

std::vector<std::pair<char, int>> deepening(char kind, int levels, int step) {
  std::vector<std::pair<char, int>> out;
  for (int i = 0; i < levels; ++i) out.emplace_back(kind, i * step);
  return out;
}

TEST(YamlScannerState, CompactFormReadsBackToTheScannersOwn) {
  struct Case {
    const char* name;
    std::vector<std::pair<char, int>> levels;
    std::size_t compact_size;
  };
  const std::vector<Case> cases = {
      {"no level", {}, 10},
      {"a mapping at column 0", {{'m', 0}}, 11},
      {"one space a level", deepening('m', 300, 1), 310},
      {"sequences two columns a level", deepening('q', 300, 2), 310},
      {"steps of 62 columns fit a byte", deepening('m', 10, 62), 20},
      {"a step of 63 columns is written as it is", {{'m', 0}, {'m', 63}}, 16},
      {"a sequence at its mapping's column, then a block scalar", {{'m', 0}, {'q', 0}, {'s', 2}}, 13},
      {"a step back", {{'m', 4}, {'q', 2}}, 16},
      {"a kind the scanner does not push", {{'x', 1}}, 15},
      {"columns near the top of 16 bits", {{'m', 32700}, {'m', 32760}}, 16},
  };
  for (const Case& c : cases) {
    const std::string state = scanner_state(c.levels);
    std::string compact;
    ASSERT_TRUE(compact_yaml_state(state, compact)) << c.name;
    EXPECT_EQ(compact.size(), c.compact_size) << c.name;
    std::string expanded;
    ASSERT_TRUE(expand_yaml_state(compact, expanded)) << c.name;
    EXPECT_EQ(expanded, state) << c.name;
  }
}

TEST(YamlScannerState, RefusesWhatIsNotAState) {
  std::string out;
  EXPECT_FALSE(compact_yaml_state("short", out));
  EXPECT_FALSE(compact_yaml_state(scanner_state({{'m', 1}}) + "x", out)) << "half a level";
  EXPECT_FALSE(expand_yaml_state("short", out));
  EXPECT_FALSE(expand_yaml_state(scanner_state({}) + "\xFF" + "ab", out)) << "a verbatim level cut short";
  EXPECT_FALSE(expand_yaml_state(scanner_state({}) + "\xC0", out)) << "a byte past the three kinds";
}

}  // namespace

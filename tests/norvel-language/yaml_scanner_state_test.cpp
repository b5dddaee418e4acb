/*
 * Takes parser states through the compact form and back, checking the size of the compact text,
 * the levels and the rows. `scanner_state` builds both the input and the expected bytes, so a
 * state that comes back must equal the scanner's own layout byte for byte. Rows travel beside the
 * state: compacting takes the rows the call began on, and expanding gives back the rows after it,
 * with the state rewritten to begin at `kYamlBaseRow`. The last two tests cover the empty text,
 * which stands for a first state, and input that both directions must refuse.
 */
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
using norvel_language::kYamlBaseRow;
using norvel_language::kYamlEarlierRow;
using norvel_language::YamlStateRows;

// A state as the YAML scanner writes it: its five header numbers (the rows as the scanner sees
// them at a call), then (kind, column) a level.
std::string scanner_state(const std::vector<std::pair<char, int>>& levels, int row = kYamlBaseRow + 7,
                          int key_row = kYamlEarlierRow) {
  std::string out;
  // Every value takes two bytes in the machine's own byte order, a kind as much as a column, so a
  // level takes four bytes and the header ten.
  const auto put = [&](int value) {
    const auto number = static_cast<std::int16_t>(value);
    char bytes[sizeof number];
    std::memcpy(bytes, &number, sizeof number);
    out.append(bytes, sizeof number);
  };
  // The order fixes the offsets: the row is at byte 0, the 3 at byte 2 and the key's row at byte
  // 4. The test of the empty state overwrites bytes 2 and 3 and relies on this.
  for (const int header : {row, 3, key_row, -1, 0}) put(header);
  for (const auto& [kind, column] : levels) {
    put(kind);
    put(column);
  }
  return out;
}

// Level `i` is at column `i * step`, so the first is at column 0 and each step is the same: three
// levels with step 2 give columns 0, 2 and 4.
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
  // A state without levels takes 8 bytes. A level of a known kind, 0 to 62 columns past the one
  // before, adds one byte; another level adds five. So columns 0 and 63 give 8 + 1 + 5 = 14, while
  // 300 levels two columns apart give 308, though the last is at column 598.
  const std::vector<Case> cases = {
      {"no level", {}, 8},
      {"a mapping at column 0", {{'m', 0}}, 9},
      {"one space a level", deepening('m', 300, 1), 308},
      {"sequences two columns a level", deepening('q', 300, 2), 308},
      {"steps of 62 columns fit a byte", deepening('m', 10, 62), 18},
      {"a step of 63 columns is written as it is", {{'m', 0}, {'m', 63}}, 14},
      {"a sequence at its mapping's column, then a block scalar", {{'m', 0}, {'q', 0}, {'s', 2}}, 11},
      {"a step back", {{'m', 4}, {'q', 2}}, 14},
      {"a kind the scanner does not push", {{'x', 1}}, 13},
      {"columns near the top of 16 bits", {{'m', 32700}, {'m', 32760}}, 14},
  };
  for (const Case& c : cases) {
    const std::string state = scanner_state(c.levels);
    std::string compact;
    ASSERT_TRUE(compact_yaml_state(state, YamlStateRows{}, compact)) << c.name;
    EXPECT_EQ(compact.size(), c.compact_size) << c.name;
    std::string expanded;
    YamlStateRows rows;
    ASSERT_TRUE(expand_yaml_state(compact, expanded, rows)) << c.name;
    // The default row of `scanner_state` is 7 past the base and the call began on row 0, so row 7
    // is kept.
    EXPECT_EQ(rows, (YamlStateRows{.row = 7, .key_row = std::nullopt})) << c.name;
    // read back, the rows start the next call: the last token's row is the call's first
    EXPECT_EQ(expanded, scanner_state(c.levels, kYamlBaseRow)) << c.name;
  }
}

// The scanner sees at each call rows counted from the row its last token ended on, whatever the
// file's length; the guard keeps the rows themselves, in 32 bits. A call that began on `start`
// and wrote `row` and `key_row` leaves the rows `kept`, and the next call sees its key on its
// own first row, or on an earlier one.
TEST(YamlScannerState, RowsAreKeptPastSixteenBits) {
  struct Case {
    const char* name;
    YamlStateRows start;
    int row;
    int key_row;
    YamlStateRows kept;
    int next_key_row;
  };
  // The kept row is the start plus the distance of `row` from the base. With 32767 that distance
  // is 65534, and 100 + 65534 = 65634. A key given as `kYamlEarlierRow` has no row of its own in
  // the state, so the one in `start` is carried over, as 69999 is.
  const std::vector<Case> cases = {
      {"the first call, no key", {}, kYamlBaseRow, kYamlEarlierRow, {0, std::nullopt}, kYamlEarlierRow},
      {"a key on the call's last row",
       {40000, 39990},
       kYamlBaseRow + 3,
       kYamlBaseRow + 3,
       {40003, 40003},
       kYamlBaseRow},
      {"a key on the call's first row, a token two rows down",
       {40000, std::nullopt},
       kYamlBaseRow + 2,
       kYamlBaseRow,
       {40002, 40000},
       kYamlEarlierRow},
      {"a key the call left as it was",
       {70000, 69999},
       kYamlBaseRow + 1,
       kYamlEarlierRow,
       {70001, 69999},
       kYamlEarlierRow},
      {"the most rows one call can count",
       {100, std::nullopt},
       32767,
       kYamlEarlierRow,
       {65634, std::nullopt},
       kYamlEarlierRow},
      {"rows past 16 bits of their own",
       {4'000'000'000u, 4'000'000'000u},
       kYamlBaseRow,
       kYamlBaseRow,
       {4'000'000'000u, 4'000'000'000u},
       kYamlBaseRow},
  };
  for (const Case& c : cases) {
    std::string compact;
    ASSERT_TRUE(compact_yaml_state(scanner_state({{'m', 0}}, c.row, c.key_row), c.start, compact)) << c.name;
    std::string expanded;
    YamlStateRows rows;
    ASSERT_TRUE(expand_yaml_state(compact, expanded, rows)) << c.name;
    EXPECT_EQ(rows, c.kept) << c.name;
    // The expected row is the base whatever `c.row` was; only the key's row depends on the case.
    EXPECT_EQ(expanded, scanner_state({{'m', 0}}, kYamlBaseRow, c.next_key_row)) << c.name;
  }
}

TEST(YamlScannerState, TheEmptyStateIsTheScannersFirst) {
  std::string expanded;
  // Filled with other values first, so that the check below fails if expanding leaves the rows
  // untouched.
  YamlStateRows rows{.row = 9, .key_row = 3};
  ASSERT_TRUE(expand_yaml_state("", expanded, rows));
  EXPECT_EQ(rows, YamlStateRows{});
  // Differs from the helper's header only in its second number, which is 0 in a first state and
  // not 3.
  EXPECT_EQ(expanded, scanner_state({}, kYamlBaseRow, kYamlEarlierRow).replace(2, 2, std::string(2, '\0')));
}

TEST(YamlScannerState, RefusesWhatIsNotAState) {
  std::string out;
  YamlStateRows rows;
  EXPECT_FALSE(compact_yaml_state("short", {}, out));
  // Ten bytes of header and four of the level leave one byte over, which cannot be a level.
  EXPECT_FALSE(compact_yaml_state(scanner_state({{'m', 1}}) + "x", {}, out)) << "half a level";
  EXPECT_FALSE(compact_yaml_state(scanner_state({}, kYamlEarlierRow), {}, out)) << "a row before the call's";
  EXPECT_FALSE(compact_yaml_state(scanner_state({}, kYamlBaseRow, kYamlBaseRow + 1), {}, out)) << "a key after the row";
  // The call moves 65534 rows on from the highest 32-bit row, so the sum must be refused and not
  // wrap round to a small row.
  EXPECT_FALSE(compact_yaml_state(scanner_state({}, 32767), {UINT32_MAX, std::nullopt}, out)) << "past 32 bits";
  EXPECT_FALSE(expand_yaml_state("\x80", out, rows)) << "a row cut short";
  EXPECT_FALSE(expand_yaml_state("\x01\x03", out, rows)) << "a key before the first row";
  EXPECT_FALSE(
      expand_yaml_state("\x07\x00"
                        "ab",
                        out, rows))
      << "a header cut short";
  // The text before the added bytes is valid, so only what is appended can be the cause of the
  // refusal.
  std::string compact;
  ASSERT_TRUE(compact_yaml_state(scanner_state({}), {}, compact));
  // After the `\xFF` a verbatim level needs four bytes, two for the kind and two for the column;
  // here there are two.
  EXPECT_FALSE(expand_yaml_state(compact + "\xFF" + "ab", out, rows)) << "a verbatim level cut short";
  EXPECT_FALSE(expand_yaml_state(compact + "\xC0", out, rows)) << "a byte past the three kinds";
}

}  // namespace

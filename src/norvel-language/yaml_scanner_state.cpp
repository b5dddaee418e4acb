// The kept form of the YAML scanner's state: the row as a variable-length number, then the row
// of the last implicit key as one (0 when there is none, else 1 + how many rows before the
// row), then the column, the key's column and its tab flag as the scanner writes them; then a
// byte a level: kind × 63 + the step in columns from the level below (0 to 62), or 255 followed
// by the level's two numbers as the scanner writes them (another kind, a step back or a long one).
#include "norvel-language/yaml_scanner_state.hpp"

#include <array>
#include <cstring>

namespace norvel_language {

namespace {

constexpr std::size_t kHeaderBytes = 5 * sizeof(std::int16_t);
constexpr std::size_t kLevelBytes = 2 * sizeof(std::int16_t);
// where the scanner's header holds the row, the column, the key's row, column and tab flag
constexpr std::size_t kRowAt = 0;
constexpr std::size_t kColumnAt = 2;
constexpr std::size_t kKeyRowAt = 4;
constexpr std::size_t kKeyColumnAt = 6;
// The kinds of an indentation level that the scanner pushes: a mapping, a sequence, a block scalar.
constexpr std::array<std::int16_t, 3> kKinds{'m', 'q', 's'};
constexpr int kSteps = 63;  // 0 to 62 columns
constexpr unsigned char kVerbatim = 255;
constexpr std::int16_t kRootColumn = -1;  // the column of the root level, which is not written

std::int16_t read16(const char* at) {
  std::int16_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void append16(std::string& out, std::int16_t value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

void append_number(std::string& out, std::uint32_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>(0x80 | (value & 0x7F)));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

// The variable-length number at `at`, moving `at` past it.
std::optional<std::uint32_t> read_number(std::string_view text, std::size_t& at) {
  std::uint64_t value = 0;
  for (int shift = 0; shift < 35 && at < text.size(); shift += 7) {
    const auto byte = static_cast<unsigned char>(text[at++]);
    value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) {
      if (value > UINT32_MAX) return std::nullopt;
      return static_cast<std::uint32_t>(value);
    }
  }
  return std::nullopt;
}

// The row of the call that a row the scanner wrote stands for: the call began on `start`, as
// `kYamlBaseRow`, and counted on from there.
std::optional<std::uint32_t> row_of_call(std::int16_t written, std::uint32_t start) {
  if (written < kYamlBaseRow) return std::nullopt;
  const std::uint64_t row = std::uint64_t{start} + static_cast<std::uint64_t>(written - kYamlBaseRow);
  if (row > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(row);
}

int kind_index(std::int16_t kind) {
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (kKinds[i] == kind) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

bool compact_yaml_state(std::string_view state, const YamlStateRows& start, std::string& out) {
  out.clear();
  if (state.size() < kHeaderBytes || (state.size() - kHeaderBytes) % kLevelBytes != 0) return false;
  const auto row = row_of_call(read16(state.data() + kRowAt), start.row);
  if (!row) return false;
  // an implicit key that the call did not reach keeps the row it had
  const std::int16_t key_written = read16(state.data() + kKeyRowAt);
  std::optional<std::uint32_t> key_row = start.key_row;
  if (key_written != kYamlEarlierRow) {
    key_row = row_of_call(key_written, start.row);
    if (!key_row) return false;
  }
  if (key_row && *key_row > *row) return false;
  append_number(out, *row);
  append_number(out, key_row ? *row - *key_row + 1 : 0);
  out.append(state.substr(kColumnAt, sizeof(std::int16_t)));
  out.append(state.substr(kKeyColumnAt, kHeaderBytes - kKeyColumnAt));
  int below = kRootColumn;
  for (std::size_t at = kHeaderBytes; at < state.size(); at += kLevelBytes) {
    const std::int16_t kind = read16(state.data() + at);
    const std::int16_t column = read16(state.data() + at + sizeof(std::int16_t));
    const int index = kind_index(kind);
    const int step = column - below;
    if (index >= 0 && step >= 0 && step < kSteps) {
      out.push_back(static_cast<char>(index * kSteps + step));
    } else {
      out.push_back(static_cast<char>(kVerbatim));
      out.append(state.substr(at, kLevelBytes));
    }
    below = column;
  }
  return true;
}

bool expand_yaml_state(std::string_view compact, std::string& out, YamlStateRows& rows) {
  out.clear();
  if (compact.empty()) {
    // the scanner's first state: row and column 0, no implicit key, no level
    rows = YamlStateRows{};
    for (const std::int16_t field :
         {kYamlBaseRow, std::int16_t{0}, kYamlEarlierRow, std::int16_t{-1}, std::int16_t{0}}) {
      append16(out, field);
    }
    return true;
  }
  std::size_t at = 0;
  const auto row = read_number(compact, at);
  const auto key_code = row ? read_number(compact, at) : std::nullopt;
  constexpr std::size_t kRestOfHeader = kHeaderBytes - 2 * sizeof(std::int16_t);
  if (!key_code || *key_code > std::uint64_t{*row} + 1 || compact.size() - at < kRestOfHeader) return false;
  rows.row = *row;
  rows.key_row = *key_code == 0 ? std::nullopt : std::optional<std::uint32_t>(*row - (*key_code - 1));
  append16(out, kYamlBaseRow);
  out.append(compact.substr(at, sizeof(std::int16_t)));  // the column
  append16(out, rows.key_row == rows.row ? kYamlBaseRow : kYamlEarlierRow);
  out.append(compact.substr(at + sizeof(std::int16_t), kRestOfHeader - sizeof(std::int16_t)));
  at += kRestOfHeader;
  int below = kRootColumn;
  while (at < compact.size()) {
    const auto byte = static_cast<unsigned char>(compact[at++]);
    if (byte == kVerbatim) {
      if (compact.size() - at < kLevelBytes) return false;
      out.append(compact.substr(at, kLevelBytes));
      below = read16(compact.data() + at + sizeof(std::int16_t));
      at += kLevelBytes;
      continue;
    }
    if (byte >= kKinds.size() * kSteps) return false;
    const int column = below + byte % kSteps;
    append16(out, kKinds[byte / kSteps]);
    append16(out, static_cast<std::int16_t>(column));
    below = column;
  }
  return true;
}

}  // namespace norvel_language

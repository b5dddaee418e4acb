// The compact form of the YAML scanner's state: the header as it is, then a byte a level:
// kind × 63 + the step in columns from the level below (0 to 62), or 255 followed by the
// level's two numbers as the scanner writes them (another kind, a step back or a long one).
#include "norvel-language/yaml_scanner_state.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace norvel_language {

namespace {

constexpr std::size_t kHeaderBytes = 5 * sizeof(std::int16_t);
constexpr std::size_t kLevelBytes = 2 * sizeof(std::int16_t);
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

int kind_index(std::int16_t kind) {
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (kKinds[i] == kind) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

bool compact_yaml_state(std::string_view state, std::string& out) {
  out.clear();
  if (state.size() < kHeaderBytes || (state.size() - kHeaderBytes) % kLevelBytes != 0) return false;
  out.append(state.substr(0, kHeaderBytes));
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

bool expand_yaml_state(std::string_view compact, std::string& out) {
  out.clear();
  if (compact.size() < kHeaderBytes) return false;
  out.append(compact.substr(0, kHeaderBytes));
  int below = kRootColumn;
  for (std::size_t at = kHeaderBytes; at < compact.size();) {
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

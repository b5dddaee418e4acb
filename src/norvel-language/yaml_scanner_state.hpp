// The YAML scanner's state in the form the guard hands tree-sitter. The scanner writes a header
// of five 16-bit numbers (the row and column where its last token ended, the row and column of
// the last implicit key and whether tabs indent it), then its indentation stack as two 16-bit
// numbers a level (the kind of the level and its column).
//
// Rows in 16 bits wrap after 32,767 lines, and the scanner compares them (a key on the row of
// the last one, a token on a new line): past that a valid file was read with a syntax error over
// its first 32,768 lines. The scanner only compares rows with each other, so the guard keeps the
// rows itself, counted from the start of the text in 32 bits, and hands the scanner at each call
// rows rebased to its own: the last token's row as `kYamlBaseRow`, and an implicit key on an
// earlier row as `kYamlEarlierRow`, which no row of the call reaches. A call then has 65,534
// line breaks of room before the scanner's count could wrap; the guard counts them as the
// scanner does (a CR and an LF each one, so a CR LF is two) and tells a call that reads more as
// a state it could not keep. A call that reads a run of blank lines reads the line break before
// it too: 65,533 blank lines fit, or 32,766 ending in CR LF.
//
// tree-sitter's 1024 bytes hold about 250 levels in the scanner's own form, and valid files
// nest deeper than that. Written as one byte a level (the kind and the step from the column of
// the level below) the same buffer holds about a thousand levels of any indentation of up to
// 62 columns a step.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvel_language {

inline constexpr std::int16_t kYamlBaseRow = -32767;
inline constexpr std::int16_t kYamlEarlierRow = -32768;
// The line breaks that one call may read before the scanner's rows could wrap.
inline constexpr std::uint64_t kYamlLineBreaksPerCall = 32767 - kYamlBaseRow;

// The rows of a state, counted from the start of the text.
struct YamlStateRows {
  std::uint32_t row = 0;                 // where the scanner's last token ended
  std::optional<std::uint32_t> key_row;  // where the last implicit key began, if any
  friend bool operator==(const YamlStateRows&, const YamlStateRows&) = default;
};

// The kept form of a state written by the scanner into `out`, its rows read as counted from
// `start` (the rows of the state the call began with); false when `state` is not of the
// scanner's form, or its rows are not rows of the call.
bool compact_yaml_state(std::string_view state, const YamlStateRows& start, std::string& out);

// The scanner's form of a kept state into `out`, with its rows rebased, and its rows into
// `rows`; the empty state is the scanner's first one. False when `compact` is not a kept state.
bool expand_yaml_state(std::string_view compact, std::string& out, YamlStateRows& rows);

}  // namespace norvel_language

// Regions of a text for a partial parse: `ParseRegion`, the `RegionScan` that the statement
// scanners give, and the steps that combine regions (statement starts to regions, merging,
// narrowing a block to the statements that hold hits). Pure functions over byte offsets.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace zarvek_norvel {

// Rows are 0-based line numbers: a row begins after each line feed.
struct ParseRegion {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t start_row = 0;
  std::size_t end_row = 0;
  // JavaScript family, top-level scans: the statement's last top-level block, from its "{" up
  // to (not including) its "}".
  std::optional<std::pair<std::size_t, std::size_t>> body;
  // Python: the indentation of the first indented line after a "def", "class" or "async" header.
  std::optional<std::size_t> block_indent;

  friend bool operator==(const ParseRegion&, const ParseRegion&) = default;
};

// The lines of a block whose "{" ends its line and whose "}" begins its own: from the start of
// the line after the "{" to the start of the line of the "}", with their rows.
struct BlockLines {
  std::size_t first_line = 0;
  std::size_t first_row = 0;
  std::size_t last_line = 0;
  std::size_t last_row = 0;

  friend bool operator==(const BlockLines&, const BlockLines&) = default;
};

// The regions tile the scanned range in order, without gaps or overlaps. The regions of a
// suspect scan are not to be used: the scanner met text it cannot cut reliably.
struct RegionScan {
  std::vector<ParseRegion> regions;
  bool suspect = false;
  // JavaScript family, scans of a range that is not empty: per region, of the blocks in it that
  // have such lines, the one whose lines span the most bytes (the first of them on a tie); empty
  // for other scans.
  std::vector<std::optional<BlockLines>> widest_blocks;
};

struct StatementStart {
  std::size_t position = 0;
  std::size_t row = 0;
  std::optional<std::size_t> block_indent;
};

// "@" for a text starting with "@"; for a text starting with a letter, "_", "$" or a byte of 128
// or more, its longest prefix of word bytes when that prefix is valid UTF-8; else none.
std::optional<std::string_view> leading_word(std::string_view text);

// Whether `word` is one of `words`.
inline bool word_in(std::string_view word, std::span<const std::string_view> words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// An ASCII letter or digit, "_" or "$".
inline bool is_ascii_word_byte(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || byte == '_' ||
         byte == '$';
}

// Word bytes of the region scanners.
inline bool is_region_word_byte(unsigned char byte) { return is_ascii_word_byte(byte) || byte >= 0x80; }

// The scan of an empty range: one region covering it, not suspect.
RegionScan empty_range_scan(std::size_t start, std::size_t end, std::size_t row);

// Start i runs to start i+1; the last to `range_end`, ending at `end_row`.
std::vector<ParseRegion> regions_from_starts(std::span<const StatementStart> starts, std::size_t range_end,
                                             std::size_t end_row);

// A region that starts where the previous one ends extends it.
std::vector<ParseRegion> merge_touching_regions(std::span<const ParseRegion> regions);

// `regions` (in text order, not touching) joined across their narrowest gaps, the earlier of
// equal ones first, as far as that lowers the cost of their parse. The parser finds the region
// of every token it reads by looking through the regions from the first, so a parse costs
// about its bytes times (`region_weight` + its number of regions): many regions cost more than
// the bytes between them. A joined region takes in the text between its parts, which the caller
// must be able to parse there as in the whole text.
std::vector<ParseRegion> join_regions_for_parse(std::span<const ParseRegion> regions, std::size_t region_weight);

// The hits of `hits` (ascending) within [start, end).
std::span<const std::size_t> hits_within(std::span<const std::size_t> hits, std::size_t start, std::size_t end);

// The indices of the regions of `inner` (in order, tiling a range) that hold one of `hits`
// (ascending), each once; none when a hit lies before the first or past the last of them.
std::optional<std::vector<std::size_t>> regions_holding(std::span<const ParseRegion> inner,
                                                        std::span<const std::size_t> hits);

// Appends `region` whole, or the header, the inner regions that hold one of `hits` (ascending)
// and the footer when every hit of the region lies within the inner regions.
void narrow_region(const ParseRegion& region, const ParseRegion& header, std::span<const ParseRegion> inner,
                   const std::optional<ParseRegion>& footer, std::span<const std::size_t> hits,
                   std::vector<ParseRegion>& out);

}  // namespace zarvek_norvel

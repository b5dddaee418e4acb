// The statement scanner of JavaScript, TypeScript and TSX: one byte pass that cuts a range of a
// text into statement regions without parsing it, following strings, templates, comments,
// regular expressions and brackets. It never fails; text it cannot follow makes the scan suspect.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "zarvek-norvel/parse_region.hpp"

namespace zarvek_norvel {

// Top-level scans (`nested` false) open a region at each declaration and give each region the
// last top-level block of its statement as `body`; nested scans (the statements inside a block
// body) open a region after each line that ends a statement with ";" or "}". Reads at most one
// byte past `range_end`, and never past the text.
RegionScan js_regions(std::string_view text, std::size_t range_start, std::size_t range_end, std::size_t start_row,
                      bool nested);

// A block "{" ... "}": the offsets of its two braces.
struct BraceBlock {
  std::size_t open = 0;
  std::size_t close = 0;
};

// The outermost block within [range_start, range_end) whose lines hold every offset from `first`
// to `last`: its "{" ends a line (only spaces, tabs and a carriage return after it), its "}"
// begins one (only spaces and tabs before it), and the offsets lie on the lines in between.
// Found with the same byte pass as `js_regions`; none when there is no such block or the pass
// is suspect.
std::optional<BraceBlock> js_enclosing_block(std::string_view text, std::size_t range_start, std::size_t range_end,
                                             std::size_t first, std::size_t last);

}  // namespace zarvek_norvel

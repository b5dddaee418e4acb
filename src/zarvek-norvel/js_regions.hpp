// The statement scanner of JavaScript, TypeScript and TSX: one byte pass that cuts a range of a
// text into statement regions without parsing it, following strings, templates, comments,
// regular expressions and brackets. It never fails; text it cannot follow makes the scan suspect.
#pragma once

#include <cstddef>
#include <string_view>

#include "zarvek-norvel/parse_region.hpp"

namespace zarvek_norvel {

// Top-level scans (`nested` false) open a region at each declaration and give each region the
// last top-level block of its statement as `body`; nested scans (the statements inside a block
// body) open a region after each line that ends a statement with ";" or "}". Reads at most one
// byte past `range_end`, and never past the text.
RegionScan js_regions(std::string_view text, std::size_t range_start, std::size_t range_end, std::size_t start_row,
                      bool nested);

}  // namespace zarvek_norvel

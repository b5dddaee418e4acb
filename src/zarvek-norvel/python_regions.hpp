// The Python statement scanner: one byte pass that cuts a range of a text into statement
// regions by indentation, following strings, comments, brackets and line continuations. It
// never fails; text whose indentation or brackets it cannot follow makes the scan suspect.
#pragma once

#include <cstddef>
#include <string_view>

#include "zarvek-norvel/parse_region.hpp"

namespace zarvek_norvel {

// A statement starts at each line indented exactly `base_indent` that is not a continuation
// ("else", "elif", "except", "finally") and not the definition after a decorator line. The start
// of a "def", "class" or "async" statement gets the indentation of its body as `block_indent`.
// Indentation levels are checked only for a top-level scan (`base_indent` 0). Never reads past
// the text.
RegionScan python_regions(std::string_view text, std::size_t range_start, std::size_t range_end, std::size_t start_row,
                          std::size_t base_indent);

}  // namespace zarvek_norvel

// The Python statement scanner: one byte pass that cuts a range of a text into statement
// regions by indentation, following strings, comments, brackets and line continuations. It
// never fails; text whose indentation or brackets it cannot follow makes the scan suspect.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "zarvek-norvel/parse_region.hpp"

namespace zarvek_norvel {

// A statement starts at each line indented exactly `base_indent` that is not a continuation
// ("else", "elif", "except", "finally") and not the definition after a decorator line. The start
// of a "def", "class" or "async" statement gets the indentation of its body as `block_indent`.
// Indentation levels are checked only for a top-level scan (`base_indent` 0). Never reads past
// the text.
RegionScan python_regions(std::string_view text, std::size_t range_start, std::size_t range_end, std::size_t start_row,
                          std::size_t base_indent);

// The lines of a range at which the statement scanner takes its line-start step, read in one
// pass, so that narrowing into definitions within definitions never scans a level again.
// Read-only once made.
class PythonLines {
 public:
  PythonLines(std::string_view text, std::size_t range_start, std::size_t range_end, std::size_t start_row);

  // What `python_regions` of the region's range from its start row with base indentation `base`
  // (more than 0) gives, but for one case of indentation that is an error anyway: a start's block
  // indent is taken from the line right after the one that settles its kind, and is none when
  // that line is not indented deeper (the scan would look further).
  RegionScan statements(const ParseRegion& region, std::size_t base) const;

  // A line at which the scanner took its line-start step and found a statement's first byte.
  struct Line {
    std::size_t position = 0;
    std::size_t row = 0;
    std::size_t indent = 0;
    bool decorator = false;    // begins with "@"
    bool continues = false;    // begins with "else", "elif", "except" or "finally"
    bool opens_block = false;  // begins with "class", "def" or "async"
  };

 private:
  std::vector<Line> lines_;              // in text order
  std::vector<std::size_t> by_indent_;   // indices into `lines_`, by indentation, then in text order
  std::vector<std::size_t> unreadable_;  // ascending: where the scanner met text it cannot follow
};

}  // namespace zarvek_norvel

// The Python statement scanner: one byte pass that cuts a range of a text into statement
// regions by indentation, following strings, comments, brackets and line continuations. It
// never fails; text whose indentation or brackets it cannot follow makes the scan suspect.
//
// A format string (a prefix with "f" or "t") holds replacement fields, which are code: strings in
// any quotes, comments and line breaks within them are those of code, as the grammar (and Python
// since 3.12) reads them, up to the field's "}". A field's format suffix, after a ":" at
// the field's own level, is text but for the fields within it. Doubled braces are text; a single
// "}" in the text is an error that makes the scan suspect.
//
// A cut is made only where the text before it proves that a statement ended: at the start of the
// range, or at a line after a complete logical line (no bracket, string or backslash continuation
// open at its end, so the grammar ends the logical line at its line feed), indented exactly as
// the level being cut, and so at the same or a lower indentation than the statement before
// it. There a new statement begins unless the line goes on with a clause of the one before
// (`else`, `elif`, `except`, `finally`: no cut) or the line before is a decorator (no cut before
// the definition it decorates). A `case` of a `match` is indented deeper than the `match`, so it
// is never at the level of its statement. A top-level scan checks the indentation of every line
// as the grammar measures it (a line deeper than the one before follows a ":" at its end; a
// shallower one returns to a level opened before) and is suspect otherwise, so the levels that
// narrowing cuts later are those the grammar reads. Brackets are matched by kind: a closing
// bracket without its match or of another kind makes the scan suspect.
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

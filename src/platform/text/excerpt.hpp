// An excerpt of a text that points at one place in it, as error messages show it:
//
//   2 | select = ["é", 1]
//     |                ^
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/text/line_index.hpp"
#include "platform/text/source_position.hpp"

namespace platform {

// Three lines, "{gutter} |", "{line} | {text}" and "{gutter} | {padding}^", where the gutter
// is as wide as the line number and the caret stands under 1-based character `column` (a
// tab before it in the line is kept, so that it lines up). The line is shown as UTF-8, each
// ill-formed sequence as U+FFFD. A line longer than `kExcerptLineChars` characters is shown
// only around the caret, `kExcerptLineChars / 2` characters to each side, with "…" where it
// is cut: a message about one place of a huge line stays short. None when the line is past
// the end of the text. The lines come without line feeds, each to be written as a line of its
// own (platform/io/output_lines.hpp), which shows a control of the text's line escaped.
inline constexpr std::size_t kExcerptLineChars = 120;
std::optional<std::vector<std::string>> caret_excerpt(const LineIndex& index, SourcePosition position);

}  // namespace platform

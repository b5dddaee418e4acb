// Re-indenting captured code: the indentation of the line holding a position, and the
// re-indentation of multi-line text.
#pragma once

#include <cstddef>
#include <string_view>

#include "norvel-core/cow_text.hpp"

namespace norvel_core {

// How many bytes before a position `indentation_at` looks at, at most.
inline constexpr std::size_t kIndentLookBack = 512;

// The number of spaces that begin the line containing `position`. Only spaces count (a tab
// ends the count); a line start more than 512 bytes back counts as 0.
std::size_t indentation_at(std::string_view text, std::size_t position);

// Moves a text indented by `current` spaces to `target`. A text without a line feed is a
// single line and stays as it is. Going left, every line (the first too) that begins with
// the difference in spaces loses them; going right, every line after the first gains them.
CowText reindent_lines(std::size_t target, std::string_view text, std::size_t current);

}  // namespace norvel_core

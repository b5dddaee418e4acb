// The characters that the grammars skip between tokens: ASCII white space (the vertical tab and
// form feed too), the Unicode white space, and the zero-width marks that the JavaScript family and
// Python skip as well (a byte-order mark anywhere, the zero-width space, the word joiner, the old
// Mongolian vowel separator). The token chains pass over them, and the region scanners read them
// as white space. Pure functions over valid UTF-8 text.
#pragma once

#include <cstddef>
#include <string_view>

namespace zarvek_norvel {

// Space, tab, line feed, vertical tab, form feed or carriage return.
inline bool is_ascii_gap(unsigned char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' || byte == '\r';
}

// White space outside ASCII that some grammar skips between tokens, and the zero-width marks.
bool is_wide_gap(char32_t code_point);

// The length of the gap character starting at `at` (< size), 0 when the character there is none.
std::size_t gap_character_at(std::string_view text, std::size_t at);

// The length of the gap character ending at `end` (> 0), 0 when the character there is none.
std::size_t gap_character_before(std::string_view text, std::size_t end);

}  // namespace zarvek_norvel

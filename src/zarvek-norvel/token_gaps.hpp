// The characters that the grammars skip between tokens: ASCII white space (the vertical tab and
// form feed too), the Unicode white space, and the zero-width marks that some of them skip as well
// (a byte-order mark anywhere, the zero-width space, the word joiner, the old Mongolian vowel
// separator). The token chains pass over them, and the Python region scanner reads them as white
// space; the JavaScript family's scanner reads as white space only the set of its grammars below.
// Pure functions over valid UTF-8 text.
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

// The JavaScript family's grammars skip exactly these characters from 0x80 up: the no-break space,
// the Ogham space mark, the spaces U+2000 to U+200A, the zero-width space, the line and paragraph
// separators, the narrow no-break space, the medium mathematical space, the word joiner, the
// ideographic space and the byte-order mark. Every other character from 0x80 up (U+0085 and
// U+180E among them, which other readers take for white space) may be part of a name there, so
// that a word glued to it goes on through it.
bool is_javascript_wide_gap(char32_t code_point);

// The same as `gap_character_at` and `gap_character_before` for the JavaScript family.
std::size_t javascript_gap_at(std::string_view text, std::size_t at);
std::size_t javascript_gap_before(std::string_view text, std::size_t end);

}  // namespace zarvek_norvel

// Reading rule texts code point by code point: decoding UTF-8, the Unicode White_Space
// property, and trimming it from both ends (kind selectors, nthChild formulas).
#pragma once

#include <cstddef>
#include <string_view>

namespace norvel_config {

// The code point at `i` of a valid UTF-8 text; `i` moves past it.
char32_t next_code_point(std::string_view text, std::size_t& i);
bool is_white_space(char32_t c);
std::string_view trim_white_space(std::string_view text);

}  // namespace norvel_config

// The characters that the grammars skip between tokens.
#include "zarvek-norvel/token_gaps.hpp"

#include "platform/text/utf8.hpp"

namespace zarvek_norvel {

namespace {

// The start of the character that ends at `end` (> 0) of valid UTF-8 text.
std::size_t character_start_before(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return start;
}

// The length of the character at `at`, or of the one ending at `end`, when it is ASCII white space
// or `is_wide` holds for it; 0 otherwise.
std::size_t gap_at(std::string_view text, std::size_t at, bool (*is_wide)(char32_t)) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return is_ascii_gap(byte) ? 1 : 0;
  std::size_t next = at;
  return is_wide(platform::next_code_point(text, next)) ? next - at : 0;
}

std::size_t gap_before(std::string_view text, std::size_t end, bool (*is_wide)(char32_t)) {
  const auto byte = static_cast<unsigned char>(text[end - 1]);
  if (byte < 0x80) return is_ascii_gap(byte) ? 1 : 0;
  const std::size_t start = character_start_before(text, end);
  std::size_t next = start;
  return is_wide(platform::next_code_point(text, next)) && next == end ? end - start : 0;
}

}  // namespace

bool is_wide_gap(char32_t code_point) {
  return platform::is_white_space(code_point) || code_point == 0x180E || code_point == 0x200B || code_point == 0x2060 ||
         code_point == 0xFEFF;
}

bool is_javascript_wide_gap(char32_t code_point) {
  return code_point == 0xA0 || code_point == 0x1680 || (code_point >= 0x2000 && code_point <= 0x200B) ||
         code_point == 0x2028 || code_point == 0x2029 || code_point == 0x202F || code_point == 0x205F ||
         code_point == 0x2060 || code_point == 0x3000 || code_point == 0xFEFF;
}

std::size_t gap_character_at(std::string_view text, std::size_t at) { return gap_at(text, at, is_wide_gap); }

std::size_t gap_character_before(std::string_view text, std::size_t end) { return gap_before(text, end, is_wide_gap); }

std::size_t javascript_gap_at(std::string_view text, std::size_t at) {
  return gap_at(text, at, is_javascript_wide_gap);
}

std::size_t javascript_gap_before(std::string_view text, std::size_t end) {
  return gap_before(text, end, is_javascript_wide_gap);
}

}  // namespace zarvek_norvel

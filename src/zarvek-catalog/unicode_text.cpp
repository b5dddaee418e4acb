// Decoding enough UTF-8 to tell characters apart; White_Space as ICU knows it.
#include "zarvek-catalog/unicode_text.hpp"

#include <unicode/uchar.h>

#include <cstdint>

#include "platform/utf8.hpp"

namespace zarvek_catalog {

namespace {

struct Scalar {
  char32_t code_point;  // U+FFFD for a byte that starts no well-formed sequence
  std::size_t length;   // bytes, at least 1
};

// The character that starts at `at`; `at` < text.size().
Scalar scalar_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t code_point = 0;
  char32_t least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code_point = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code_point = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code_point = lead & 0x07, least = 0x10000;
  } else {
    return {0xFFFD, 1};
  }
  if (at + length > text.size()) return {0xFFFD, 1};
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t next = byte(at + i);
    if ((next & 0xC0) != 0x80) return {0xFFFD, 1};
    code_point = (code_point << 6) | (next & 0x3F);
  }
  if (code_point < least || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return {0xFFFD, 1};
  }
  return {code_point, length};
}

bool is_white_space(char32_t code_point) { return u_isUWhiteSpace(static_cast<UChar32>(code_point)) != 0; }

}  // namespace

std::size_t count_chars(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += scalar_at(text, at).length) ++count;
  return count;
}

std::string_view trim_start_white_space(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const Scalar scalar = scalar_at(text, at);
    if (!is_white_space(scalar.code_point)) break;
    at += scalar.length;
  }
  return text.substr(at);
}

std::string_view trim_white_space(std::string_view text) {
  return platform::trim_white_space_end(trim_start_white_space(text));
}

bool is_blank(std::string_view text) { return trim_start_white_space(text).empty(); }

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  std::size_t word_start = 0;
  bool in_word = false;
  while (at < text.size()) {
    const Scalar scalar = scalar_at(text, at);
    const bool white = is_white_space(scalar.code_point);
    if (white && in_word) words.push_back(text.substr(word_start, at - word_start));
    if (!white && !in_word) word_start = at;
    in_word = !white;
    at += scalar.length;
  }
  if (in_word) words.push_back(text.substr(word_start));
  return words;
}

}  // namespace zarvek_catalog

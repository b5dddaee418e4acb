// Decoding enough UTF-8 to tell characters apart and to find White_Space.
#include "zarvek-catalog/unicode_text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zarvek_catalog {

namespace {

// The code points with the Unicode White_Space property.
constexpr std::array<char32_t, 25> kWhiteSpace{
    0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};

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

bool is_white_space(char32_t code_point) {
  return std::find(kWhiteSpace.begin(), kWhiteSpace.end(), code_point) != kWhiteSpace.end();
}

// The byte length of the White_Space characters at the end of `text`.
std::size_t trailing_white_space(std::string_view text) {
  std::size_t at = 0;
  std::size_t content_end = 0;
  while (at < text.size()) {
    const Scalar scalar = scalar_at(text, at);
    at += scalar.length;
    if (!is_white_space(scalar.code_point)) content_end = at;
  }
  return text.size() - content_end;
}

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
  const std::string_view start_trimmed = trim_start_white_space(text);
  return start_trimmed.substr(0, start_trimmed.size() - trailing_white_space(start_trimmed));
}

bool is_blank(std::string_view text) { return trim_start_white_space(text).empty(); }

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Scalar scalar = scalar_at(bytes, at);
    // a lone byte at or above 0x80 is the only kind of scalar that stands for no character
    const bool replaced = scalar.length == 1 && static_cast<std::uint8_t>(bytes[at]) >= 0x80;
    out += replaced ? std::string_view("\xEF\xBF\xBD") : bytes.substr(at, scalar.length);
    at += scalar.length;
  }
  return out;
}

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

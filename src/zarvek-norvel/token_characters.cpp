// Gaps and word bounds: characters decoded from UTF-8, ASCII read byte by byte.
#include "zarvek-norvel/token_characters.hpp"

#include "platform/text/utf8.hpp"
#include "zarvek-norvel/token_gaps.hpp"

namespace zarvek_norvel {

using norvel_language::SupportLang;

namespace {

// How many characters before a span the word-bound test reads back to find where the word in
// front of it begins; a longer word is not trusted to run into the span.
constexpr std::size_t kLookBack = 64;

bool is_ascii_digit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

bool is_ascii_letter(unsigned char byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); }

// One character of the text: its code point and its length in bytes. A byte that begins no
// well-formed UTF-8 sequence is a character of its own that is not valid.
struct Character {
  char32_t code_point = 0;
  std::size_t length = 1;
  bool valid = false;
};

Character character_at(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return Character{byte, 1, true};
  std::size_t next = at;
  const char32_t code_point = platform::next_code_point(text, next);
  // an ill-formed byte also reads as U+FFFD, but moves one byte where the real one takes three
  return Character{code_point, next - at, code_point != 0xFFFD || next - at == 3};
}

Character character_before(std::string_view text, std::size_t end) {
  const auto byte = static_cast<unsigned char>(text[end - 1]);
  if (byte < 0x80) return Character{byte, 1, true};
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const Character character = character_at(text, start);
  if (!character.valid || start + character.length != end) return Character{};
  return character;
}

}  // namespace

TokenCharacters TokenCharacters::of(SupportLang lang) {
  switch (lang) {
    case SupportLang::Python:
    case SupportLang::Go:
    case SupportLang::Rust:
    case SupportLang::C: return TokenCharacters(Identifiers::Xid);
    case SupportLang::Java: return TokenCharacters(Identifiers::Java);
    case SupportLang::JavaScript:
    case SupportLang::TypeScript:
    case SupportLang::Tsx: return TokenCharacters(Identifiers::JavaScript);
    case SupportLang::Lua: return TokenCharacters(Identifiers::Lua);
    case SupportLang::Bash: return TokenCharacters(Identifiers::AsciiOnly);
    default: return TokenCharacters(Identifiers::None);
  }
}

// Whether a character outside ASCII and not white space begins no token: only names may begin
// with such a character, and this one begins none.
bool TokenCharacters::is_skipped(char32_t code_point) const {
  switch (identifiers_) {
    case Identifiers::Xid:
    case Identifiers::Java:
    case Identifiers::JavaScript:
    case Identifiers::Lua: return !begins_identifier(code_point);
    case Identifiers::None:
    case Identifiers::AsciiOnly: return true;
  }
  return true;
}

bool TokenCharacters::begins_identifier(char32_t code_point) const {
  if (code_point < 0x80) return is_ascii_letter(static_cast<unsigned char>(code_point)) || code_point == '_';
  switch (identifiers_) {
    case Identifiers::Xid:
    case Identifiers::Java: return platform::is_xid_start(code_point);
    case Identifiers::JavaScript: return !is_wide_gap(code_point);
    case Identifiers::Lua: return !is_wide_gap(code_point) && code_point > 0x9F;  // no C1 control
    case Identifiers::None:
    case Identifiers::AsciiOnly: return false;
  }
  return false;
}

bool TokenCharacters::goes_on_in_identifier(char32_t code_point) const {
  if (code_point < 0x80) {
    const auto byte = static_cast<unsigned char>(code_point);
    return is_ascii_letter(byte) || is_ascii_digit(byte) || byte == '_';
  }
  switch (identifiers_) {
    case Identifiers::Xid: return platform::is_xid_continue(code_point);
    case Identifiers::Java: return platform::is_xid_continue(code_point) || code_point == 0xA2;
    case Identifiers::JavaScript:
    case Identifiers::Lua: return begins_identifier(code_point);
    case Identifiers::None:
    case Identifiers::AsciiOnly: return false;
  }
  return false;
}

std::size_t TokenCharacters::white_run_from(std::string_view text, std::size_t at) const {
  std::size_t q = at;
  while (q < text.size()) {
    if (is_ascii_gap(static_cast<unsigned char>(text[q]))) {
      ++q;
      continue;
    }
    const Character character = character_at(text, q);
    if (character.code_point < 0x80 || !character.valid || !is_wide_gap(character.code_point)) break;
    q += character.length;
  }
  return q - at;
}

std::size_t TokenCharacters::white_run_before(std::string_view text, std::size_t end) const {
  std::size_t p = end;
  while (p > 0) {
    if (is_ascii_gap(static_cast<unsigned char>(text[p - 1]))) {
      --p;
      continue;
    }
    const Character character = character_before(text, p);
    if (character.code_point < 0x80 || !character.valid || !is_wide_gap(character.code_point)) break;
    p -= character.length;
  }
  return end - p;
}

std::size_t TokenCharacters::skipped_at(std::string_view text, std::size_t at) const {
  if (static_cast<unsigned char>(text[at]) < 0x80) return 0;
  const Character character = character_at(text, at);
  if (!character.valid) return character.length;
  return !is_wide_gap(character.code_point) && is_skipped(character.code_point) ? character.length : 0;
}

std::size_t TokenCharacters::skipped_before(std::string_view text, std::size_t end) const {
  if (static_cast<unsigned char>(text[end - 1]) < 0x80) return 0;
  const Character character = character_before(text, end);
  if (!character.valid) return character.length;
  return !is_wide_gap(character.code_point) && is_skipped(character.code_point) ? character.length : 0;
}

// Whether the character before `start` surely runs into the one at `start`.
bool TokenCharacters::runs_into_start(std::string_view text, std::size_t start) const {
  if (start == 0) return false;
  const Character at = character_at(text, start);
  if (!at.valid || !goes_on_in_identifier(at.code_point)) return false;
  std::size_t word_start = start;
  char32_t first = 0;
  for (std::size_t count = 0; word_start > 0; ++count) {
    const Character before = character_before(text, word_start);
    if (!before.valid || !goes_on_in_identifier(before.code_point)) break;
    if (count == kLookBack) return false;
    word_start -= before.length;
    first = before.code_point;
  }
  if (word_start == start || !begins_identifier(first)) return false;
  if (word_start == 0) return true;
  const auto previous = static_cast<unsigned char>(text[word_start - 1]);
  if (previous == '\\') return false;
  return !(previous == '.' && word_start >= 2 && is_ascii_digit(static_cast<unsigned char>(text[word_start - 2])));
}

// Whether the span [start, end) is a word that surely runs on into the character at `end`.
bool TokenCharacters::runs_into_end(std::string_view text, std::size_t start, std::size_t end) const {
  if (end >= text.size()) return false;
  const Character after = character_at(text, end);
  if (!after.valid || !goes_on_in_identifier(after.code_point)) return false;
  const Character first = character_at(text, start);
  if (!first.valid || !begins_identifier(first.code_point)) return false;
  for (std::size_t at = start + first.length; at < end;) {
    const Character character = character_at(text, at);
    if (!character.valid || !goes_on_in_identifier(character.code_point)) return false;
    at += character.length;
  }
  return true;
}

bool TokenCharacters::is_word_bounded(std::string_view text, std::size_t start, std::size_t end) const {
  if (identifiers_ == Identifiers::None) return true;
  return !runs_into_start(text, start) && !runs_into_end(text, start, end);
}

}  // namespace zarvek_norvel

// UTF-8 validity. `Utf8View` is a byte string known to be valid UTF-8: only `validate`
// makes one, so code that takes a `Utf8View` (the parser, node text) never meets malformed text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or code points
// above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The UTF-8 encoding of one code point (at most four bytes).
std::string utf8_encode(char32_t code_point);

// Length of the longest prefix of `bytes` that is well-formed UTF-8.
std::size_t valid_utf8_prefix(std::string_view bytes);

// `bytes` as UTF-8 text for display: each maximal ill-formed subsequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The number of characters of `text`: every byte that is not a UTF-8 continuation byte
// begins one, so for valid UTF-8 this is the number of code points, and a text cut inside a
// character counts that character.
std::size_t count_characters(std::string_view text);

// The code point that starts at byte `i` of `text` (i < size); `i` moves past it. A byte that
// starts no well-formed sequence reads as U+FFFD and moves `i` by one.
char32_t next_code_point(std::string_view text, std::size_t& i);

// Whether the code point has the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// Whether the code point has the Unicode XID_Start property (it may begin an identifier), and
// the XID_Continue property (it may stand in an identifier after its first character).
bool is_xid_start(char32_t code_point);
bool is_xid_continue(char32_t code_point);

// `text` without the code points of the Unicode White_Space property at its start, its end,
// or both ends.
std::string_view trim_white_space_start(std::string_view text);
std::string_view trim_white_space_end(std::string_view text);
std::string_view trim_white_space(std::string_view text);

class Utf8View {
 public:
  static std::optional<Utf8View> validate(std::string_view bytes) {
    if (!is_valid_utf8(bytes)) return std::nullopt;
    return Utf8View(bytes);
  }
  std::string_view str() const { return text_; }
  std::size_t size() const { return text_.size(); }

 private:
  friend class Utf8String;
  explicit Utf8View(std::string_view text) : text_(text) {}
  std::string_view text_;
};

// An owned byte string known to be valid UTF-8, so that a validated text can be handed on
// (to a syntax root, say) without a copy.
class Utf8String {
 public:
  static std::optional<Utf8String> validate(std::string bytes) {
    if (!is_valid_utf8(bytes)) return std::nullopt;
    return Utf8String(std::move(bytes));
  }
  explicit Utf8String(Utf8View view) : text_(view.str()) {}
  Utf8View view() const { return Utf8View(text_); }
  const std::string& str() const { return text_; }
  // Gives the string up; this object is left empty (and still valid UTF-8).
  std::string release() { return std::exchange(text_, std::string()); }

 private:
  explicit Utf8String(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace platform

// UTF-8 validity. `Utf8View` is a byte string known to be valid UTF-8: only `validate`
// makes one, so code that takes a `Utf8View` (the parser, node text) never meets malformed text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or code points
// above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Length of the longest prefix of `bytes` that is well-formed UTF-8.
std::size_t valid_utf8_prefix(std::string_view bytes);

// `bytes` as UTF-8 text for display: each maximal ill-formed subsequence becomes U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// `text` without the code points of the Unicode White_Space property at its end.
std::string_view trim_white_space_end(std::string_view text);

class Utf8View {
 public:
  static std::optional<Utf8View> validate(std::string_view bytes) {
    if (!is_valid_utf8(bytes)) return std::nullopt;
    return Utf8View(bytes);
  }
  std::string_view str() const { return text_; }
  std::size_t size() const { return text_.size(); }

 private:
  explicit Utf8View(std::string_view text) : text_(text) {}
  std::string_view text_;
};

}  // namespace platform

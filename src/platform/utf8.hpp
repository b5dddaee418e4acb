// UTF-8 validity. `Utf8View` is a byte string known to be valid UTF-8: only `validate`
// makes one, so code that takes a `Utf8View` (the parser, node text) never meets malformed text.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace platform {

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or code points
// above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Length of the longest prefix of `bytes` that is well-formed UTF-8.
std::size_t valid_utf8_prefix(std::string_view bytes);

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

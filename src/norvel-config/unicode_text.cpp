// ICU-backed code-point helpers of the rule language.
#include "norvel-config/unicode_text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace norvel_config {

// Decodes through ICU's signed 32-bit offset, which is copied back to `i`; `i` must be below the
// text's size on entry. An ill-formed sequence leaves `c` negative and yields U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  int32_t offset = static_cast<int32_t>(i);
  UChar32 c = 0;
  U8_NEXT(s, offset, static_cast<int32_t>(text.size()), c);
  i = static_cast<std::size_t>(offset);
  return c < 0 ? char32_t{0xFFFD} : static_cast<char32_t>(c);
}

bool is_white_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

std::string_view trim_white_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    if (!is_white_space(next_code_point(text, next))) break;
    start = next;
  }
  std::size_t end = start;
  // Inner spaces survive because `end` moves only past a non-space: " a b " gives start 1 and end
  // 4. An all-space text keeps `end` at `start`, so the result is empty.
  for (std::size_t i = start; i < text.size();) {
    const bool space = is_white_space(next_code_point(text, i));
    if (!space) end = i;
  }
  return text.substr(start, end - start);
}

}  // namespace norvel_config

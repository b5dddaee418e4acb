// Percent-decoding over bytes.
#include "platform/text/percent_decode.hpp"

#include <optional>

namespace platform {

namespace {

// Copies text byte by byte, turning each escape whose two digits hex_digit accepts into one byte.
std::optional<unsigned> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const auto high = hex_digit(text[i + 1]);
      const auto low = hex_digit(text[i + 2]);
      if (high && low) {
        out += static_cast<char>(*high * 16 + *low);
        // The loop's own step passes the "%", so three bytes are used up: "%2F" gives 2 * 16 + 15
        // = 47, and "%2541" gives "%41", which is not decoded again.
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace platform

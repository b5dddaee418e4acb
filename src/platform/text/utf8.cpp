// UTF-8 validation with an ASCII fast path (eight bytes at a time), the lossy display form of
// arbitrary bytes, counting and decoding characters, and trimming of Unicode white space.
#include "platform/text/utf8.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// A byte that starts a sequence of two to four bytes, with the allowed range of the second
// byte (narrower after E0 and F0, against overlong forms, after ED, against surrogates, and
// after F4, against code points above U+10FFFF).
struct LeadByte {
  std::size_t width;
  unsigned char lo, hi;
};

std::optional<LeadByte> lead_byte(unsigned char c) {
  LeadByte lead{0, 0x80, 0xBF};
  if (c >= 0xC2 && c <= 0xDF) {
    lead.width = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    lead.width = 3;
    if (c == 0xE0) lead.lo = 0xA0;
    if (c == 0xED) lead.hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    lead.width = 4;
    if (c == 0xF0) lead.lo = 0x90;
    if (c == 0xF4) lead.hi = 0x8F;
  } else {
    return std::nullopt;
  }
  return lead;
}

}  // namespace

std::size_t valid_utf8_prefix(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    if (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, s + i, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    const auto lead = lead_byte(c);
    if (!lead) return i;
    const std::size_t len = lead->width;
    if (i + len > n) return i;
    if (s[i + 1] < lead->lo || s[i + 1] > lead->hi) return i;
    for (std::size_t k = 2; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return i;
    }
    i += len;
  }
  return n;
}

std::string utf8_encode(char32_t code_point) {
  const auto c = static_cast<std::uint32_t>(code_point);
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) { return valid_utf8_prefix(bytes) == bytes.size(); }

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t valid = valid_utf8_prefix(bytes);
    out.append(bytes.substr(0, valid));
    bytes.remove_prefix(valid);
    if (bytes.empty()) break;
    // the ill-formed sequence at the front: a lead byte and the continuation bytes that could
    // still have completed it, or one byte that can start nothing
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto lead = lead_byte(s[0]);
    std::size_t bad = 1;
    if (lead && bad < bytes.size() && s[1] >= lead->lo && s[1] <= lead->hi) {
      ++bad;
      while (bad < lead->width && bad < bytes.size() && (s[bad] & 0xC0) == 0x80) ++bad;
    }
    out += "\xEF\xBF\xBD";
    bytes.remove_prefix(bad);
  }
  return out;
}

std::size_t count_characters(std::string_view text) {
  std::size_t continuation = 0;
  for (const char c : text) continuation += (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 1 : 0;
  return text.size() - continuation;
}

char32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t start = i;
  std::int32_t offset = static_cast<std::int32_t>(i);
  UChar32 c = 0;
  U8_NEXT(s, offset, static_cast<std::int32_t>(text.size()), c);
  if (c < 0) {
    i = start + 1;
    return U'\uFFFD';
  }
  i = static_cast<std::size_t>(offset);
  return static_cast<char32_t>(c);
}

bool is_white_space(char32_t code_point) { return u_isUWhiteSpace(static_cast<UChar32>(code_point)) != 0; }

bool is_xid_start(char32_t code_point) {
  return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_XID_START) != 0;
}

bool is_xid_continue(char32_t code_point) {
  return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_XID_CONTINUE) != 0;
}

std::string_view trim_white_space_start(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    if (!is_white_space(next_code_point(text, next))) break;
    start = next;
  }
  return text.substr(start);
}

std::string_view trim_white_space(std::string_view text) { return trim_white_space_end(trim_white_space_start(text)); }

std::string_view trim_white_space_end(std::string_view text) {
  while (!text.empty()) {
    // every White_Space code point takes at most three bytes: decode within the last four
    const std::size_t window = text.size() < 4 ? text.size() : 4;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data() + text.size() - window);
    std::int32_t at = static_cast<std::int32_t>(window);
    UChar32 c = 0;
    U8_PREV(s, 0, at, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    text.remove_suffix(window - static_cast<std::size_t>(at));
  }
  return text;
}

}  // namespace platform

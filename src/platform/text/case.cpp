// ICU adapter of case mapping: UTF-8 in, UTF-8 out through one immutable root-locale case map.
#include "platform/text/case.hpp"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>

#include <cstdint>
#include <memory>

#include "platform/invariant.hpp"
#include "platform/text/utf8.hpp"

namespace platform {
namespace {

struct CaseMapDeleter {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// Created once and only read afterwards: ICU allows concurrent use of a const case map.
const UCaseMap* root_case_map() {
  static const std::unique_ptr<UCaseMap, CaseMapDeleter> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, CaseMapDeleter> opened(ucasemap_open("", 0, &status));
    if (U_FAILURE(status) || opened == nullptr) invariant_failure("ICU root case map is unavailable");
    return opened;
  }();
  return map.get();
}

using Mapping = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

// Runs an ICU mapping, growing the output once when the first guess is too small.
std::string map_case(std::string_view text, Mapping mapping) {
  std::string out(text.size() + text.size() / 2 + 8, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = mapping(root_case_map(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                                   static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status)) invariant_failure("ICU case mapping failed");
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  invariant_failure("ICU case mapping did not fit the length it asked for");
}

// ASCII text maps letter by letter between [first, first+26) and [first+shift, ...); other
// text goes to ICU.
std::string map_text(std::string_view text, char first, int shift, Mapping mapping) {
  std::string out(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) >= 0x80) return map_case(text, mapping);
    if (c >= first && c < first + 26) c = static_cast<char>(c + shift);
  }
  return out;
}

}  // namespace

bool is_lowercase(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z';
  // no other character below U+00AA has the property
  return c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE) != 0;
}

bool is_uppercase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z';
  return c >= 0xC0 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE) != 0;
}

std::string to_lower(std::string_view text) { return map_text(text, 'A', 'a' - 'A', ucasemap_utf8ToLower); }

std::string to_upper(std::string_view text) { return map_text(text, 'a', 'A' - 'a', ucasemap_utf8ToUpper); }

std::string upper_first(std::string_view text) {
  if (text.empty()) return {};
  std::size_t first_end = 0;
  (void)next_code_point(text, first_end);
  std::string out = to_upper(text.substr(0, first_end));
  out.append(text.substr(first_end));
  return out;
}

}  // namespace platform

// ICU adapter for the regex dialect's code-point sets. ICU reports problems through status
// codes (it throws nothing); every set leaves this file as plain ranges.
#include "platform/regex/unicode.hpp"

#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/uset.h>

#include <array>
#include <string>
#include <utility>

namespace platform::regex {
namespace {

// Both ends of a range are inclusive. The input may be unsorted or overlapping, because the ICU
// set sorts and merges ranges as they are added.
icu::UnicodeSet to_icu(const CodePointSet& set) {
  icu::UnicodeSet out;
  for (const CodePointRange& r : set) out.add(static_cast<UChar32>(r.first), static_cast<UChar32>(r.last));
  return out;
}

// Takes its own copy so that it can edit it. Surrogates go because they are not scalar values, yet
// a complement or a property can bring them in; strings go because closing over case can add some,
// such as "ss" for U+00DF. The ranges come out ascending, disjoint and inclusive.
CodePointSet from_icu(icu::UnicodeSet set) {
  set.remove(0xD800, 0xDFFF);
  set.removeAllStrings();
  CodePointSet out;
  out.reserve(static_cast<std::size_t>(set.getRangeCount()));
  for (int32_t i = 0; i < set.getRangeCount(); ++i) {
    out.push_back({static_cast<char32_t>(set.getRangeStart(i)), static_cast<char32_t>(set.getRangeEnd(i))});
  }
  return out;
}

// None means ICU rejected the pattern. A valid pattern that holds only surrogates gives an empty
// set instead.
std::optional<CodePointSet> from_icu_pattern(const std::string& pattern) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet set(icu::UnicodeString::fromUTF8(pattern), status);
  if (U_FAILURE(status)) return std::nullopt;
  return from_icu(std::move(set));
}

CodePointSet ascii_set(std::initializer_list<CodePointRange> ranges) { return CodePointSet(ranges); }

// The name is pasted into an ICU set pattern, where characters such as `}`, `]`, `[`, `&` or `^`
// could end the property or act as set operators. Non-ASCII bytes are refused too.
bool safe_property_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == ' ' || c == '-' || c == '.' || c == '=';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// The first call builds all six sets, whichever is asked for; the returned reference stays valid
// until the program exits.
const CodePointSet& perl_class(PerlClass kind, bool unicode) {
  // computed once, read-only afterwards
  static const CodePointSet unicode_digit = *from_icu_pattern("[\\p{Nd}]");
  static const CodePointSet unicode_space = *from_icu_pattern("[\\p{White_Space}]");
  static const CodePointSet unicode_word = *from_icu_pattern("[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}]");
  static const CodePointSet ascii_digit = ascii_set({{'0', '9'}});
  // The first range runs from U+0009 to U+000D, so it includes vertical tab and form feed.
  static const CodePointSet ascii_space = ascii_set({{'\t', '\r'}, {' ', ' '}});
  static const CodePointSet ascii_word = ascii_set({{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}});
  switch (kind) {
    case PerlClass::Digit: return unicode ? unicode_digit : ascii_digit;
    case PerlClass::Space: return unicode ? unicode_space : ascii_space;
    case PerlClass::Word: return unicode ? unicode_word : ascii_word;
  }
  return ascii_word;
}

std::optional<CodePointSet> unicode_property(std::string_view name) {
  std::string spelled(name);
  // "sc:Greek" is the dialect's other spelling of "sc=Greek"
  if (const std::size_t colon = spelled.find(':'); colon != std::string::npos) spelled[colon] = '=';
  // Only the first colon was replaced, so "a:b:c" arrives as "a=b:c" and is refused here.
  if (!safe_property_name(spelled)) return std::nullopt;
  return from_icu_pattern("[\\p{" + spelled + "}]");
}

std::optional<CodePointSet> posix_class(std::string_view name) {
  struct Entry {
    std::string_view name;
    std::initializer_list<CodePointRange> ranges;
  };
  static const std::array<Entry, 14> table = {{
      {"alnum", {{'0', '9'}, {'A', 'Z'}, {'a', 'z'}}},
      {"alpha", {{'A', 'Z'}, {'a', 'z'}}},
      {"ascii", {{0, 0x7F}}},
      {"blank", {{'\t', '\t'}, {' ', ' '}}},
      {"cntrl", {{0, 0x1F}, {0x7F, 0x7F}}},
      {"digit", {{'0', '9'}}},
      {"graph", {{'!', '~'}}},
      {"lower", {{'a', 'z'}}},
      {"print", {{' ', '~'}}},
      {"punct", {{'!', '/'}, {':', '@'}, {'[', '`'}, {'{', '~'}}},
      {"space", {{'\t', '\r'}, {' ', ' '}}},
      {"upper", {{'A', 'Z'}}},
      {"word", {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}}},
      {"xdigit", {{'0', '9'}, {'A', 'F'}, {'a', 'f'}}},
  }};
  // Names are compared exactly, case included: "Alpha" finds nothing.
  for (const Entry& entry : table) {
    if (entry.name == name) return CodePointSet(entry.ranges);
  }
  return std::nullopt;
}

// The result is normalised as well as joined: a-c with d-f gives the single range a-f.
CodePointSet set_union(const CodePointSet& a, const CodePointSet& b) {
  icu::UnicodeSet s = to_icu(a);
  s.addAll(to_icu(b));
  return from_icu(std::move(s));
}

CodePointSet set_intersection(const CodePointSet& a, const CodePointSet& b) {
  icu::UnicodeSet s = to_icu(a);
  s.retainAll(to_icu(b));
  return from_icu(std::move(s));
}

// The order of the arguments matters: a-f without d-k leaves a-c, while the reverse leaves g-k.
CodePointSet set_difference(const CodePointSet& a, const CodePointSet& b) {
  icu::UnicodeSet s = to_icu(a);
  s.removeAll(to_icu(b));
  return from_icu(std::move(s));
}

// For a-f and d-k, the union a-k loses the shared d-f, leaving a-c and g-k.
CodePointSet set_symmetric_difference(const CodePointSet& a, const CodePointSet& b) {
  return set_difference(set_union(a, b), set_intersection(a, b));
}

// ICU complements over U+0000 to U+10FFFF, surrogates included, and the conversion back drops
// those. An empty input therefore gives the same two ranges as all_scalars().
CodePointSet set_complement(const CodePointSet& a) {
  icu::UnicodeSet s = to_icu(a);
  s.complement();
  return from_icu(std::move(s));
}

// With `unicode` on, k brings in both K and the Kelvin sign U+212A; with it off, only K. Members
// outside the ASCII letters are kept in either mode.
CodePointSet case_closure(const CodePointSet& a, bool unicode) {
  if (unicode) {
    icu::UnicodeSet s = to_icu(a);
    s.closeOver(USET_CASE_INSENSITIVE);
    return from_icu(std::move(s));
  }
  icu::UnicodeSet s = to_icu(a);
  icu::UnicodeSet variants;
  // An ASCII small letter lies 32 above its capital: 'A' is 65 and 'a' is 97, so b-c adds B-C.
  for (UChar32 c = 'A'; c <= 'Z'; ++c) {
    if (s.contains(c)) variants.add(c + 32);
    if (s.contains(c + 32)) variants.add(c);
  }
  s.addAll(variants);
  return from_icu(std::move(s));
}

const CodePointSet& all_scalars() {
  static const CodePointSet all = {{0, 0xD7FF}, {0xE000, 0x10FFFF}};
  return all;
}

}  // namespace platform::regex

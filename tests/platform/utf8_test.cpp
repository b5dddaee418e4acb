// UTF-8: validity, lossy display, encoding, code points and White_Space trimming, as tables.
#include "platform/text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Utf8Case {
  std::string bytes;
  bool valid;
  std::size_t prefix;
};

TEST(Utf8, ValidityTable) {
  const Utf8Case cases[] = {
      {"", true, 0},
      {"plain ascii text that is longer than eight bytes", true, 48},
      {"caf\xC3\xA9", true, 5},
      {"\xE2\x82\xAC euro", true, 8},
      {"\xF0\x9F\x98\x80", true, 4},
      {"\xF4\x8F\xBF\xBF", true, 4},       // U+10FFFF
      {"ab\xC3", false, 2},                // truncated
      {"ab\xC0\xAF", false, 2},            // overlong
      {"\xE0\x80\xAF", false, 0},          // overlong three-byte
      {"\xED\xA0\x80", false, 0},          // surrogate
      {"\xF4\x90\x80\x80", false, 0},      // above U+10FFFF
      {"\xF8\x88\x80\x80\x80", false, 0},  // five-byte form
      {"12345678\xFF", false, 8},          // after the fast path
      {"\x80", false, 0},                  // lone continuation
      {std::string("a\0b", 3), true, 3},   // NUL is a character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::is_valid_utf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(platform::valid_utf8_prefix(c.bytes), c.prefix) << c.bytes;
    EXPECT_EQ(platform::Utf8View::validate(c.bytes).has_value(), c.valid) << c.bytes;
  }
}

}  // namespace

namespace {

TEST(Utf8, LossyFormReplacesEachMaximalIllFormedSubsequence) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"ab\xC3", "ab\xEF\xBF\xBD"},  // truncated at the end
      {"\xE2\x82"
       "x",
       "\xEF\xBF\xBD"
       "x"},  // a truncated sequence is one replacement
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: each byte on its own
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& [bytes, display] : cases) EXPECT_EQ(platform::utf8_lossy(bytes), display) << bytes;
}

TEST(Utf8, TrailingWhiteSpaceOfTheUnicodePropertyIsTrimmed) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"text", "text"},
      {"text \t\r\n", "text"},
      {" lead", " lead"},
      {"a\xC2\xA0\xE3\x80\x80\xE2\x80\xA8", "a"},  // no-break space, ideographic space, line separator
      {"a\xC2\x85", "a"},                          // next line
      {"a\xE2\x80\x8B", "a\xE2\x80\x8B"},          // zero-width space is not White_Space
      {"a\xFF ", "a\xFF"},                         // an ill-formed byte stops the trim
      {"  ", ""},
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(platform::trim_white_space_end(text), trimmed) << text;
}

}  // namespace

namespace {

TEST(Utf8, EncodeOneCodePointPerLength) {
  EXPECT_EQ(platform::utf8_encode(U'$'), "$");
  EXPECT_EQ(platform::utf8_encode(U'\u00B5'), "\xC2\xB5");
  EXPECT_EQ(platform::utf8_encode(U'\u20AC'), "\xE2\x82\xAC");
  EXPECT_EQ(platform::utf8_encode(U'\U00010000'), "\xF0\x90\x80\x80");
}

}  // namespace

namespace {

TEST(Utf8, CodePointsAndWhiteSpaceAtBothEnds) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80\xE2\x82\xFF";  // a, é, 😀, a cut € and a stray byte
  std::vector<char32_t> seen;
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < text.size();) {
    seen.push_back(platform::next_code_point(text, i));
    ends.push_back(i);
  }
  EXPECT_EQ(seen, (std::vector<char32_t>{U'a', U'\u00E9', U'\U0001F600', U'\uFFFD', U'\uFFFD', U'\uFFFD'}));
  EXPECT_EQ(ends, (std::vector<std::size_t>{1, 3, 7, 8, 9, 10}));  // an ill-formed byte is one step
  EXPECT_TRUE(platform::is_white_space(U'\u3000'));
  EXPECT_FALSE(platform::is_white_space(U'\u200B'));
  EXPECT_EQ(platform::trim_white_space_start("\xE3\x80\x80 a b "), "a b ");
  EXPECT_EQ(platform::trim_white_space("\t a b \xC2\xA0"), "a b");
  EXPECT_EQ(platform::trim_white_space(" \n "), "");
}

}  // namespace

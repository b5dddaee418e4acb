// The reader messages: descriptions of values, float texts, expectation lists and templates, ReadError display.
#include "platform/reader/messages.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

namespace r = platform::reader;

TEST(ReaderMessages, Descriptions) {
  EXPECT_EQ(r::describe_unit(), "unit value");
  EXPECT_EQ(r::describe_bool(true), "boolean `true`");
  EXPECT_EQ(r::describe_integer(-3), "integer `-3`");
  EXPECT_EQ(r::describe_unsigned(18446744073709551615ULL), "integer `18446744073709551615`");
  EXPECT_EQ(r::describe_string("x \"y\"\n"), "string \"x \\\"y\\\"\\n\"");
  EXPECT_EQ(r::describe_string("\x1b"), "string \"\\u{1b}\"");
  // the same escapes for a text that a message shows between other marks
  EXPECT_EQ(r::escaped("a\x1b[1m\x7f\"\\"), "a\\u{1b}[1m\\u{7f}\\\"\\\\");
}

// The characters a terminal or a line-reading log would act on, through both escapes: C0 with line feed and carriage
// return, DEL, C1 (CSI U+009B, NEL U+0085), the bidirectional controls, and a stray byte. Ordinary non-ASCII text stays
// as it is.
TEST(ReaderMessages, EveryEscapeCoversTheTerminalControls) {
  struct Case {
    std::string text;
    std::string escaped, one_line;
  };
  const Case cases[] = {
      {"a\n::warning::x", "a\\n::warning::x", "a\\n::warning::x"},
      {"cr\rover", "cr\\rover", "cr\\rover"},
      {"\x1b]8;;http://x\x1b\\link", "\\u{1b}]8;;http://x\\u{1b}\\\\link", "\\u{1b}]8;;http://x\\u{1b}\\link"},
      {"csi \u009b2J nel \u0085 del \x7f", "csi \\u{9b}2J nel \\u{85} del \\u{7f}",
       "csi \\u{9b}2J nel \\u{85} del \\u{7f}"},
      {"rlo \u202e lri \u2066 lrm \u200e alm \u061c", "rlo \\u{202e} lri \\u{2066} lrm \\u{200e} alm \\u{61c}",
       "rlo \\u{202e} lri \\u{2066} lrm \\u{200e} alm \\u{61c}"},
      {"stray \x9b byte", "stray \uFFFD byte", "stray \uFFFD byte"},
      {"\"q\" \\ é — \u00a0 \u2028", "\\\"q\\\" \\\\ é — \u00a0 \u2028", "\"q\" \\ é — \u00a0 \u2028"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(r::escaped(c.text), c.escaped) << c.text;
    EXPECT_EQ(r::one_line(c.text), c.one_line) << c.text;
  }
}

// A multi-line text on a page keeps the line feeds, the carriage returns of CRLF line ends and
// the tabs that lay it out; every other control shows as its escape, a lone carriage return
// (which would draw over its line) included. Whether a text meant to be one line holds any of
// them is the same judgement.
TEST(ReaderMessages, PageTextsKeepTheirLayoutOnly) {
  struct Case {
    std::string text;
    std::string page;
    bool holds_control;
  };
  const Case cases[] = {
      {"# Title\n\n\tcode\r\nnext\n", "# Title\n\n\tcode\r\nnext\n", true},
      {"bell\x07 esc\x1b[2J del\x7f", "bell\\u{7} esc\\u{1b}[2J del\\u{7f}", true},
      {"over\rwrite\r", "over\\rwrite\\r", true},
      {"form\ffeed\vtab", "form\\u{c}feed\\u{b}tab", true},
      {"csi \u009b nel \u0085 rlo \u202e lri \u2066", "csi \\u{9b} nel \\u{85} rlo \\u{202e} lri \\u{2066}", true},
      {"\"quotes\" \\ `ticks` | café \u00a0 \u2028", "\"quotes\" \\ `ticks` | café \u00a0 \u2028", false},
      {"stray \x9b byte", "stray \uFFFD byte", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(r::page_text(c.text), c.page) << c.text;
    EXPECT_EQ(r::holds_control(c.text), c.holds_control) << c.text;
  }
}

TEST(ReaderMessages, APlaceAloneNamesLineAndColumnWhenKnown) {
  EXPECT_EQ(r::place_only(platform::SourcePosition{3, 14}, "not valid"), "line 3, column 14: not valid");
  EXPECT_EQ(r::place_only(std::nullopt, "not valid"), "not valid");
}

TEST(ReaderMessages, FloatsHaveNoExponentAndADecimalPoint) {
  const std::vector<std::pair<double, std::string>> cases = {
      {1.5, "1.5"},
      {400.0, "400.0"},
      {-0.0, "-0.0"},
      {1e21, "1000000000000000000000.0"},
      {1.5e-7, "0.00000015"},
      {0.1, "0.1"},
      {123456.789, "123456.789"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(r::float_text(value), text);
  EXPECT_EQ(r::describe_float(1.5), "floating point `1.5`");
}

TEST(ReaderMessages, ExpectationListsAndTemplates) {
  const std::vector<std::string_view> one{"code"}, two{"primary", "secondary"},
      five{"off", "hint", "info", "warning", "error"}, none{};
  EXPECT_EQ(r::one_of(one), "`code`");
  EXPECT_EQ(r::one_of(two), "`primary` or `secondary`");
  EXPECT_EQ(r::unknown_variant("Error", five),
            "unknown variant `Error`, expected one of `off`, `hint`, `info`, `warning`, `error`");
  EXPECT_EQ(r::unknown_field("x", one), "unknown field `x`, expected `code`");
  EXPECT_EQ(r::unknown_field("x", none), "unknown field `x`, there are no fields");
  EXPECT_EQ(r::invalid_type(r::describe_integer(3), "enum Severity"),
            "invalid type: integer `3`, expected enum Severity");
  EXPECT_EQ(r::invalid_value(r::describe_map(), "map with a single key"),
            "invalid value: map, expected map with a single key");
  EXPECT_EQ(r::invalid_length(14, "13 elements in sequence"), "invalid length 14, expected 13 elements in sequence");
  EXPECT_EQ(r::missing_field("language"), "missing field `language`");
  EXPECT_EQ(r::duplicate_field("id"), "duplicate field `id`");
  EXPECT_EQ(r::untagged_enum("RuleFileGlob"), "data did not match any variant of untagged enum RuleFileGlob");
}

// Values and words that a message quotes are cut after a few dozen characters (on a character
// boundary), so that a message about a megabyte-long value is not a megabyte long.
TEST(ReaderMessages, QuotedValuesAreCut) {
  const std::vector<std::string_view> one{"code"};
  const std::string huge(1 << 20, 'z');
  const std::string cut = std::string(40, 'z') + "…";
  EXPECT_EQ(r::describe_string(huge), "string \"" + cut + "\"");
  EXPECT_EQ(r::unknown_variant(huge, one), "unknown variant `" + cut + "`, expected `code`");
  EXPECT_EQ(r::unknown_field(huge, {}), "unknown field `" + cut + "`, there are no fields");
  const std::string forty(40, 'y');
  EXPECT_EQ(r::excerpt(forty), forty);  // at the limit: whole
  EXPECT_EQ(r::excerpt(std::string(39, 'y') + "éé"), std::string(39, 'y') + "é…");
  EXPECT_EQ(r::excerpt("abc", 0), "…");
}

}  // namespace

#include "platform/read_error.hpp"

namespace {

TEST(ReadError, DisplayAddsPathAndPositionOnlyWhenKnown) {
  using platform::ReadError;
  EXPECT_EQ((ReadError{"missing field `language`", "", platform::SourcePosition{1, 1}}).display(),
            "missing field `language`");
  EXPECT_EQ((ReadError{"invalid type: integer `3`, expected enum Severity", "severity",
                       platform::SourcePosition{2, 11}})
                .display(),
            "severity: invalid type: integer `3`, expected enum Severity at line 2 column 11");
  EXPECT_EQ((ReadError{"recursion limit exceeded", "", std::nullopt}).display(), "recursion limit exceeded");
}

}  // namespace

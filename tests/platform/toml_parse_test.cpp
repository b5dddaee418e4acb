// The TOML adapter: document order, kinds and positions, dates, duplicate keys, syntax errors, nesting bound.
#include "platform/toml/parse.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toml/nesting.hpp"

namespace {

using platform::SourcePosition;
using namespace platform::toml;

// The keys come out in the order of `entries`, which is what the order checks below compare.
// `as_table()` is dereferenced unchecked, so `value` must be a table.
std::vector<std::string> keys_of(const TomlValue& value) {
  std::vector<std::string> keys;
  for (const auto& entry : value.as_table()->entries) keys.push_back(entry.key);
  return keys;
}

// A failed parse is recorded and an empty table returned, so a caller's `as_table()` still finds a
// table. ADD_FAILURE is used because the ASSERT macros return without a value and so can't stand
// in a function that returns one.
TomlValue parsed(std::string_view text) {
  auto result = parse_toml(text);
  if (!result) ADD_FAILURE() << "parse failed: " << result.error().display();
  return result ? std::move(*result) : TomlValue(TomlTable{});
}

// `options` and `implementations` are each written in two places with other tables between. Both
// parts must land in one entry that keeps the place of the first, and dotted and inline keys keep
// their written order too.
TEST(TomlParse, TablesKeepDocumentOrder) {
  const TomlValue root = parsed(
      "zeta = 1\n"
      "[options.warn]\n"
      "type = \"int\"\n"
      "[[implementations]]\n"
      "kind = \"native\"\n"
      "[beta]\n"
      "y.b = 1\n"
      "y.a = 2\n"
      "inline = { q = 1, p = 2 }\n"
      "[[implementations]]\n"
      "kind = \"norvel\"\n"
      "[options.alpha]\n"
      "type = \"bool\"\n");
  EXPECT_EQ(keys_of(root), (std::vector<std::string>{"zeta", "options", "implementations", "beta"}));
  // `table` and the references found through it point into `root`, which has to outlive them.
  const TomlTable& table = *root.as_table();
  EXPECT_EQ(keys_of(*table.find("options")), (std::vector<std::string>{"warn", "alpha"}));
  EXPECT_EQ(keys_of(*table.find("beta")->as_table()->find("y")), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(keys_of(*table.find("beta")->as_table()->find("inline")), (std::vector<std::string>{"q", "p"}));
  const TomlArray& implementations = *table.find("implementations")->as_array();
  ASSERT_EQ(implementations.size(), 2u);
  // Index 1 is the second `[[implementations]]` block, appended to the same array although
  // `[beta]` stands between the two.
  EXPECT_EQ(*implementations[1].as_table()->find("kind")->as_string(), "norvel");
  // an implicit table counts where its first header stands, also when it is defined later
  EXPECT_EQ(keys_of(parsed("[a.b]\nx = 1\n[c]\n[a]\ny = 2\n")), (std::vector<std::string>{"a", "c"}));
}

TEST(TomlParse, ValuesKeepKindValueAndPosition) {
  const TomlValue root = parsed(
      "s = \"x\\ty\"\n"
      "i = -9223372036854775808\n"
      "f = 400.0\n"
      "b = true\n"
      "d = 1979-05-27T07:32:00Z\n"
      "a = [1, \"two\"]\n"
      "t = {}\n");
  const TomlTable& table = *root.as_table();
  EXPECT_EQ(root.position(), (SourcePosition{1, 1}));
  EXPECT_EQ(*table.find("s")->as_string(), "x\ty");
  // The digits without their sign would overflow int64_t, so this is the lowest integer that can
  // be kept.
  EXPECT_EQ(*table.find("i")->as_integer(), INT64_MIN);
  EXPECT_EQ(*table.find("f")->as_float(), 400.0);
  EXPECT_EQ(*table.find("b")->as_bool(), true);
  EXPECT_EQ(table.find("d")->kind(), TomlKind::DateTime);
  EXPECT_EQ(table.find("a")->as_array()->size(), 2u);
  EXPECT_EQ(table.find("t")->kind(), TomlKind::Table);
  // In `f = 400.0` the key stands at column 1 and the value at column 5. Columns count from 1, and
  // the value's own position is separate from `key_position` in the entry.
  EXPECT_EQ(table.find("f")->position(), (SourcePosition{3, 5}));
  EXPECT_EQ(table.entries[2].key_position, (SourcePosition{3, 1}));
  // In `a = [1, "two"]` the bracket is column 5, the `1` column 6 and the opening quote of the
  // second element column 9.
  EXPECT_EQ(table.find("a")->as_array()->at(1).position(), (SourcePosition{6, 9}));
  EXPECT_EQ(table.find("zz"), nullptr);
}

// `text()` is rebuilt from the parts: a space between date and time comes back as `T`, while the
// fraction digits and the offset return as written.
TEST(TomlParse, DatesAndTimesKeepTheirPartsAndText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1979-05-27T07:32:00Z", "1979-05-27T07:32:00Z"},
      {"1979-05-27 07:32:00Z", "1979-05-27T07:32:00Z"},
      {"1979-05-27T00:32:00.999999-07:00", "1979-05-27T00:32:00.999999-07:00"},
      {"1979-05-27T07:32:00+05:30", "1979-05-27T07:32:00+05:30"},
      {"1979-05-27T07:32:00", "1979-05-27T07:32:00"},
      {"1979-05-27", "1979-05-27"},
      {"07:32:00.5", "07:32:00.5"},
  };
  for (const auto& [written, text] : cases) {
    const TomlValue root = parsed(std::string("d = ") + written);
    // The pointer leads into `root`, so the parsed value is held in a named variable for the whole
    // loop body.
    const TomlDateTime* value = root.as_table()->find("d")->as_date_time();
    ASSERT_NE(value, nullptr) << written;
    EXPECT_EQ(value->text(), text) << written;
  }
  // The date is copied out before the temporary document ends with this statement. A bare date
  // leaves both the time and the offset unset, rather than set to zero.
  const TomlDateTime local_date = *parsed("d = 2024-02-29").as_table()->find("d")->as_date_time();
  EXPECT_EQ(local_date.date, (TomlDate{2024, 2, 29}));
  EXPECT_FALSE(local_date.time.has_value());
  EXPECT_FALSE(local_date.offset_minutes.has_value());
}

// In `t = { x = 1, x = 2 }` the repeated value 2 is at column 18. A header that repeats a table or
// a plain key is reported at its opening bracket, column 1.
TEST(TomlParse, AKeyGivenTwiceIsADuplicateKey) {
  // the position is the repeated value, or the repeated table header
  const std::vector<std::pair<std::string, SourcePosition>> cases = {
      {"a = 1\na = 2\n", {2, 5}},     {"[a]\nx = 1\n[a]\n", {3, 1}},
      {"a.b = 1\na.b = 2\n", {2, 7}}, {"t = { x = 1, x = 2 }\n", {1, 18}},
      {"a = 1\n[a]\n", {2, 1}},       {"[options.warn]\ntype = \"int\"\n[options]\nwarn = 3\n", {4, 8}},
  };
  for (const auto& [text, position] : cases) {
    const auto result = parse_toml(text);
    ASSERT_FALSE(result.has_value()) << text;
    EXPECT_EQ(result.error().message, "duplicate key") << text;
    EXPECT_EQ(result.error().position, position) << text;
  }
}

// The texts are an open string, an integer beyond 64 bits, a missing key, an open array, a byte
// that isn't UTF-8, and a header that extends a closed inline table. The last must not be mistaken
// for a duplicate key.
TEST(TomlParse, SyntaxErrorsKeepTheParsersMessageAndPosition) {
  const std::vector<std::string> texts = {"a = \"open\n", "a = 99999999999999999999\n", "= 1\n",
                                          "a = [1,\n",    "x = 1\n\xff = 2\n",          "a = {b = 1}\n[a.c]\n"};
  for (const auto& text : texts) {
    const auto result = parse_toml(text);
    ASSERT_FALSE(result.has_value()) << text;
    EXPECT_NE(result.error().message, "duplicate key") << text;
    EXPECT_FALSE(result.error().message.empty()) << text;
    EXPECT_TRUE(result.error().position.has_value()) << text;
  }
  const auto error = parse_toml("a = 1\nb = \n").error();
  // Only a fragment of the message is compared, so the parser's exact wording may change without
  // breaking the test.
  EXPECT_NE(error.message.find("expected"), std::string::npos) << error.message;
  EXPECT_EQ(error.position->line, 2u);
}

TEST(TomlParse, EmptyTextIsAnEmptyTable) {
  EXPECT_TRUE(parsed("").as_table()->entries.empty());
  EXPECT_TRUE(parsed("# only a comment\n\n").as_table()->entries.empty());
}

// The separator goes only between parts: "a", 3 and "." give `a.a.a`, and a count of 0 gives an
// empty string.
std::string repeated(std::string_view part, std::size_t count, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += separator;
    out += part;
  }
  return out;
}

// The first three texts nest 100000 keys in a header, a dotted key and an inline table. The fourth
// stays under 512 in its header and in its key, 300 parts each, but passes the bound when the two
// are added, so the depth of the header must carry over to the keys below it.
TEST(TomlParse, DeeplyNestedKeysAreRefusedNotACrash) {
  const std::size_t deep = 100000;
  const std::vector<std::string> hostile = {
      std::string("[") + repeated("a", deep, ".") + "]\nx = 1\n",
      repeated("a", deep, ".") + " = 1\n",
      std::string("x = { ") + repeated("a", deep, ".") + " = 1 }\n",
      std::string("[") + repeated("a", 300, ".") + "]\n" + repeated("b", 300, ".") + " = 1\n",
  };
  for (const auto& text : hostile) {
    const auto result = parse_toml(text);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "keys nested deeper than 512 levels");
  }
  // After two spaces the dot behind the n-th `a` is at column 2 + 2n. The error points at the
  // 513th dot, the first beyond 512, hence column 1028 of the second line.
  EXPECT_EQ(parse_toml(std::string("\n  ") + repeated("a", 600, ".") + " = 1\n").error().position,
            (SourcePosition{2, 2 + 2 * 513}));
}

// The first five texts hold well over 512 dots, but in floats, separate keys, strings or a
// comment, so a plain count of dots would refuse them. The fifth also ends with an escaped quote
// right before the closing delimiter. Header and key of 200 parts each add up to less than the
// bound.
TEST(TomlParse, WideOrDottedButShallowTextsPass) {
  const std::vector<std::string> fine = {
      // many floats and dotted keys side by side, dots inside strings and comments
      std::string("x = [") + repeated("1.5", 5000, ", ") + "]\n",
      std::string("x = [\n") + repeated("{ a.b = 1.5 }", 2000, ",\n") + "\n]\n",
      std::string("s = \"") + repeated("a", 2000, ".") + "\"\n# " + repeated("b", 2000, ".") + "\n",
      std::string("m = '''\n") + repeated("a", 2000, ".") + "\n'''\n",
      std::string("m = \"\"\"\\\n") + repeated("a", 2000, ".") + "\\\"\"\"\"\n",
      std::string("[") + repeated("a", 200, ".") + "]\n" + repeated("b", 200, ".") + " = 1\n",
      repeated("[t.u.v]\nx.y.z = 1.5\n", 1, ""),
  };
  for (const auto& text : fine) {
    const auto result = parse_toml(text);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().display());
  }
  // The bound counts steps between keys: three keys have two dots and pass a bound of 2, four keys
  // have three dots and don't.
  EXPECT_TRUE(check_toml_nesting(repeated("a", 3, "."), 2).has_value());
  EXPECT_FALSE(check_toml_nesting(repeated("a", 4, "."), 2).has_value());
}

}  // namespace

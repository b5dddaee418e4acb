// JSON reading and writing: parsing, syntax errors with positions, nesting bound, escapes, JSON records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/parse.hpp"
#include "platform/json/record.hpp"
#include "platform/json/write.hpp"

namespace {

using platform::json::JsonValue;

// Runs JSON texts through the parser, the event stream, the string escaper and the record readers,
// and compares results, error messages and positions literally. Most tests are tables whose loop
// first asserts that a parse succeeded or failed and then reads the value or the error. The record
// tests work in two stages: parse_json makes the tree, then a reader turns the tree into a struct,
// a list or a number, with an error that carries a path. A changed word in a message therefore
// breaks these tests.
struct RoundTrip {
  std::string text;
  std::string compact;
};

TEST(JsonParse, ValuesComeBackCompactWithSortedKeys) {
  const RoundTrip cases[] = {
      {R"( { "b" : 1 , "a" : [ true , null , -1 , 1.5 , "x\n" ] } )", R"({"a":[true,null,-1,1.5,"x\n"],"b":1})"},
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"3.0", "3.0"},
      {"100000000000000000000", "1e20"},
      {R"("\u00e9\ud83d\ude00")", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
      {R"({"z":{"y":[],"x":{}},"a":""})", R"({"a":"","z":{"x":{},"y":[]}})"},
      // duplicate keys: the last one is written
      {R"({"k":1,"j":0,"k":2})", R"({"j":0,"k":2})"},
  };
  for (const auto& c : cases) {
    auto value = platform::json::parse_json(c.text);
    // Stops the test before the value is dereferenced below. The streamed text is evaluated only
    // on failure, which is when there is an error to display.
    ASSERT_TRUE(value.has_value()) << c.text << ": " << value.error().display();
    EXPECT_EQ(platform::json::write_json(*value), c.compact) << c.text;
  }
}

TEST(JsonParse, DuplicateKeysStayInTheTreeInDocumentOrder) {
  auto value = platform::json::parse_json(R"({"k":1,"j":0,"k":2})");
  ASSERT_TRUE(value.has_value());
  const auto* object = value->get_if<platform::json::JsonObject>();
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->size(), 3u);
  EXPECT_EQ((*object)[0].key, "k");
  EXPECT_EQ((*object)[2].key, "k");
  // A lookup by key gives the last duplicate, 2 rather than 1, which agrees with what write_json
  // keeps. The earlier entry is reached only by walking the object.
  EXPECT_EQ(*value->find("k")->get_if<std::uint64_t>(), 2u);
  EXPECT_EQ(value->find("missing"), nullptr);
}

struct SyntaxCase {
  std::string text;
  std::string display;
};

TEST(JsonParse, SyntaxErrorsGiveLineAndColumn) {
  // Lines and columns count from 1, and columns count bytes. In the second case the third line is
  // " x]", so the x stands in column 2. A number that overflows is placed at its last byte: 1e400
  // is five bytes long, hence column 5.
  const SyntaxCase cases[] = {
      {"",
       "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal at line 1 "
       "column 1"},
      {"[1,\n 2,\n x]",
       "syntax error while parsing value - invalid literal; last read: '2,<U+000A> x' at line 3 column 2"},
      {"{\"a\":1} x",
       "syntax error while parsing value - invalid literal; last read: '1} x'; expected end of input at "
       "line 1 column 9"},
      // the bytes read are quoted as text: a character cut short shows as U+FFFD
      {"\"\xFF\"",
       "syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"\uFFFD' at "
       "line 1 column 2"},
      {"\xC2\xA0", "syntax error while parsing value - invalid literal; last read: '\uFFFD' at line 1 column 1"},
      {"1e400", "number overflow parsing '1e400' at line 1 column 5"},
  };
  for (const auto& c : cases) {
    auto value = platform::json::parse_json(c.text);
    ASSERT_FALSE(value.has_value()) << c.text;
    EXPECT_EQ(value.error().display(), c.display);
  }
}

// An unterminated string or an endless number is quoted by the error only in part: the message
// of a 100 MB reply used to be 100 MB long.
TEST(JsonParse, ErrorsQuoteOnlyTheStartOfAHugeToken) {
  const std::string ys(1 << 20, 'y');
  const std::string zeros(1 << 20, '0');
  // The opening {"result":" takes 11 bytes and the ys 1048576, so the input ends at column 11 +
  // 1048576 + 1 = 1048588. The number is 1 + 1048576 + 4 = 1048581 bytes long. Both quotes stop
  // after 40 characters, the quotation mark or the 1 and 39 more, followed by an ellipsis. In the
  // last case the second \xC3 is at fault, as it cannot continue the first, which gives column 4.
  const SyntaxCase cases[] = {
      {fmt::format("{{\"result\":\"{}", ys),
       fmt::format("syntax error while parsing value - invalid string: missing closing quote; last read: '\"{}…' at "
                   "line 1 column 1048588",
                   ys.substr(0, 39))},
      {fmt::format("1{}e400", zeros),
       fmt::format("number overflow parsing '1{}…' at line 1 column 1048581", zeros.substr(0, 39))},
      // ill-formed bytes count as one character each
      {fmt::format("[\"{}", std::string(100, '\xC3')),
       "syntax error while parsing value - invalid string: ill-formed UTF-8 byte; last read: '\"\uFFFD\uFFFD' at line 1 "
       "column 4"},
  };
  for (const auto& c : cases) {
    auto value = platform::json::parse_json(c.text);
    ASSERT_FALSE(value.has_value());
    EXPECT_EQ(value.error().display(), c.display);
  }
}

TEST(JsonParse, NestingIsBounded) {
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The limit itself is still accepted. One level more fails at the first bracket too many, and as
  // the text starts with nothing but brackets, column 129 also pins the limit at 128.
  EXPECT_TRUE(platform::json::parse_json(nested(platform::json::kJsonDepthLimit)).has_value());
  auto too_deep = platform::json::parse_json(nested(platform::json::kJsonDepthLimit + 1));
  ASSERT_FALSE(too_deep.has_value());
  EXPECT_EQ(too_deep.error().display(), "recursion limit exceeded at line 1 column 129");
  // hostile depth: refused without exhausting the stack; brackets inside strings do not count
  EXPECT_FALSE(platform::json::parse_json(nested(1'000'000)).has_value());
  // The second argument lowers the limit to 3, which is exactly how deep the two arrays and the
  // object go. Counting the brackets in the first string would make it six.
  auto strings = platform::json::parse_json(R"([["[[[[", {"{":"]"}]])", 3);
  EXPECT_TRUE(strings.has_value());
  // Objects and arrays share one depth count: three objects use up the limit of 3, and the array
  // opening at column 16 is the fourth level.
  auto in_object = platform::json::parse_json(R"({"a":{"b":{"c":[1]}}})", 3);
  ASSERT_FALSE(in_object.has_value());
  EXPECT_EQ(in_object.error().display(), "recursion limit exceeded at line 1 column 16");
}

// Writes down every event it is told, and stops at the event numbered `stop_at`.
class EventLog final : public platform::json::JsonEvents {
 public:
  // With the default the count of events does not reach stop_at in practice, so the log takes in
  // the whole document.
  explicit EventLog(std::size_t stop_at = SIZE_MAX) : stop_at_(stop_at) {}
  std::vector<std::string> events;

  bool null() override { return log("null"); }
  bool boolean(bool value) override { return log(value ? "true" : "false"); }
  bool negative_integer(std::int64_t value) override { return log(fmt::format("int {}", value)); }
  bool unsigned_integer(std::uint64_t value) override { return log(fmt::format("uint {}", value)); }
  bool number(double value) override { return log(fmt::format("number {}", value)); }
  bool string(std::string& text) override { return log("string " + text); }
  bool key(std::string& name) override { return log("key " + name); }
  bool begin_object() override { return log("{"); }
  bool end_object() override { return log("}"); }
  bool begin_array() override { return log("["); }
  bool end_array() override { return log("]"); }

 private:
  bool log(std::string event) {
    events.push_back(std::move(event));
    // The event is stored before the check, so the one that stops the stream is in the log too.
    // False is returned for that event alone: a parser that went on regardless would leave further
    // events behind, and the comparison of the list would show it.
    return events.size() != stop_at_;
  }
  std::size_t stop_at_;
};

TEST(JsonStream, EventsInDocumentOrderUntilTheHandlerStops) {
  EventLog all;
  // A repeated key is reported each time it occurs, since a stream has no tree in which to look
  // for the earlier one.
  EXPECT_TRUE(platform::json::stream_json(R"( {"a":[1,-2,2.5,"x\n",true,null],"a":{}} )", all));
  EXPECT_THAT(all.events, testing::ElementsAre("{", "key a", "[", "uint 1", "int -2", "number 2.5", "string x\n",
                                               "true", "null", "]", "key a", "{", "}", "}"));
  EventLog stopped(3);
  EXPECT_FALSE(platform::json::stream_json(R"({"a":[1,2]})", stopped));
  EXPECT_THAT(stopped.events, testing::ElementsAre("{", "key a", "["));
  // A text cut short, text after the value, empty input and ill-formed UTF-8 make the stream
  // return false even though this handler never asks it to stop.
  for (const std::string_view text : {R"({"a":)", "[1] x", "", "\"\xff\""}) {
    EventLog refused;
    EXPECT_FALSE(platform::json::stream_json(text, refused)) << text;
  }
}

TEST(JsonWrite, StringEscapes) {
  std::string out;
  platform::json::append_json_string(out, "q\" b\\ \b\t\n\f\r \x01\x1f\x7f caf\xC3\xA9 /");
  EXPECT_EQ(out, "\"q\\\" b\\\\ \\b\\t\\n\\f\\r \\u0001\\u001f\x7f caf\xC3\xA9 /\"");
}

// A record of two fields for the reader tests.
struct Pair {
  std::string name;
  std::uint64_t size = 0;
};

platform::json::JsonRead<Pair> read_pair(std::string_view text) {
  // The order of the fields matters: the array form is read by position, so ["a",3] gives name and
  // then size, and {} reports `name` as the first missing field.
  static const auto shape = platform::json::json_record<Pair>(
      "Pair", {{"name", platform::reader::field(&Pair::name, platform::json::read_json_string)},
               {"size", platform::reader::field(&Pair::size, platform::json::read_json_usize)}});
  auto value = platform::json::parse_json(text);
  EXPECT_TRUE(value.has_value()) << text;
  return platform::reader::read_record(*value, shape);
}

struct RecordCase {
  std::string text;
  std::string error;  // empty: reads as name "a", size 3
  // Stays empty when the record as a whole is at fault. An error inside a field gives the field's
  // name, or its index such as [0] in the array form.
  std::string path = "";
};

TEST(JsonRecord, FieldsTypesAndTheArrayForm) {
  // Unknown members are skipped, but a duplicate of a known field is refused, although a lookup in
  // the tree would take the last. A null counts as a value of the wrong type and not as a missing
  // field. For a size, -1 is an integer out of range, hence "invalid value", while 3.0 is refused
  // for its type.
  const RecordCase cases[] = {
      {R"({"name":"a","size":3})", ""},
      {R"({"size":3,"other":[{"x":-1}],"name":"a"})", ""},
      {R"(["a",3])", ""},
      {R"({"name":"a"})", "missing field `size`"},
      {R"({})", "missing field `name`"},
      {R"({"name":"a","size":3,"name":"b"})", "duplicate field `name`"},
      // a field's own error is met before a later duplicate
      {R"({"name":1,"name":"a"})", "invalid type: integer `1`, expected a string", "name"},
      {R"({"name":"a","size":-1})", "invalid value: integer `-1`, expected usize", "size"},
      {R"({"name":"a","size":1.5})", "invalid type: floating point `1.5`, expected usize", "size"},
      {R"({"name":"a","size":3.0})", "invalid type: floating point `3.0`, expected usize", "size"},
      {R"({"name":"a","size":"3"})", "invalid type: string \"3\", expected usize", "size"},
      {R"({"name":null,"size":3})", "invalid type: unit value, expected a string", "name"},
      {R"(["a"])", "invalid length 1, expected struct Pair with 2 elements"},
      {R"([])", "invalid length 0, expected struct Pair with 2 elements"},
      {R"(["a",3,4])", "invalid length 3, expected fewer elements in array"},
      {R"([3,"a"])", "invalid type: integer `3`, expected a string", "[0]"},
      {R"(null)", "invalid type: unit value, expected struct Pair"},
      {R"("x")", "invalid type: string \"x\", expected struct Pair"},
      {R"(true)", "invalid type: boolean `true`, expected struct Pair"},
  };
  for (const auto& c : cases) {
    auto pair = read_pair(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(pair.has_value()) << c.text << ": " << pair.error().message;
      EXPECT_EQ(pair->name, "a");
      EXPECT_EQ(pair->size, 3u);
    } else {
      ASSERT_FALSE(pair.has_value()) << c.text;
      EXPECT_EQ(pair.error().message, c.error) << c.text;
      EXPECT_EQ(pair.error().path, c.path) << c.text;
      // The readers are given the tree and not the text, so they have a path to report but no line
      // or column.
      EXPECT_EQ(pair.error().position, std::nullopt);
    }
  }
}

TEST(JsonRecord, SequencesNameTheElementAtFault) {
  auto value = platform::json::parse_json(R"(["a", "b", 3])");
  ASSERT_TRUE(value.has_value());
  auto list = platform::reader::read_sequence(*value, platform::json::read_json_string);
  ASSERT_FALSE(list.has_value());
  // The reader knows only the index, counted from 0. The caller adds the key in front, and the two
  // join into languages[2].
  EXPECT_EQ(platform::reader::within_key(list.error(), "languages").display(),
            "languages[2]: invalid type: integer `3`, expected a string");

  auto map = platform::json::parse_json(R"({"a":1})");
  auto not_list = platform::reader::read_sequence(*map, platform::json::read_json_string);
  ASSERT_FALSE(not_list.has_value());
  EXPECT_EQ(not_list.error().message, "invalid type: map, expected a sequence");

  auto max = platform::json::parse_json("18446744073709551615");
  EXPECT_EQ(platform::json::read_json_usize(*max), std::numeric_limits<std::uint64_t>::max());
  // One past the maximum no longer fits an unsigned integer, so the parser has already made it
  // floating point, and the reader complains of the type and not of the range.
  auto too_big = platform::json::parse_json("18446744073709551616");
  EXPECT_EQ(platform::json::read_json_usize(*too_big).error().message,
            "invalid type: floating point `18446744073709552000.0`, expected usize");
}

}  // namespace

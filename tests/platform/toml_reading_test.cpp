// Reading TOML values: descriptions, scalars, string lists, value-set names, records as tables and arrays.
#include "platform/toml/reading.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/toml/parse.hpp"
#include "platform/toml/record.hpp"

namespace {

using platform::ReadError;
using platform::SourcePosition;
using namespace platform::toml;

// The value of the key `v` in a one-line document.
TomlValue value_of(const std::string& written) {
  auto root = parse_toml(std::string("v = ") + written + "\n");
  if (!root) {
    ADD_FAILURE() << written << ": " << root.error().display();
    return TomlValue(TomlTable{});
  }
  // The value is returned as a copy, since the document it was found in ends with this function.
  return *root->as_table()->find("v");
}

// Strings are shown quoted and escaped, and floats keep a decimal part, so `1e3` reads `1000.0`
// and can't be confused with an integer. A date or time is described as `map`, just like a table,
// and the refusals below repeat that word.
TEST(TomlReading, DescriptionsOfFoundValues) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\"x\"", "string \"x\""},
      {"\"a\\\"b\\n\"", "string \"a\\\"b\\n\""},
      {"3", "integer `3`"},
      {"-7", "integer `-7`"},
      {"400.0", "floating point `400.0`"},
      {"1.5", "floating point `1.5`"},
      {"1e3", "floating point `1000.0`"},
      {"true", "boolean `true`"},
      {"[1]", "sequence"},
      {"{ a = 1 }", "map"},
      {"1979-05-27T07:32:00Z", "map"},
      {"07:32:00", "map"},
  };
  for (const auto& [written, description] : cases) EXPECT_EQ(describe_toml_value(value_of(written)), description);
}

TEST(TomlReading, ScalarReadersRefuseOtherKinds) {
  EXPECT_EQ(*read_toml_string(value_of("\"\"")), "");
  EXPECT_EQ(*read_toml_bool(value_of("false")), false);
  // The second argument is the type name that a refusal prints after `expected`.
  EXPECT_EQ(*read_toml_integer(value_of("-3"), "i64"), -3);
  EXPECT_EQ(*read_toml_unsigned(value_of("2"), "usize"), 2u);

  EXPECT_EQ(read_toml_bool(value_of("\"true\"")).error().message, "invalid type: string \"true\", expected a boolean");
  EXPECT_EQ(read_toml_string(value_of("1979-05-27")).error().message, "invalid type: map, expected a string");
  EXPECT_EQ(read_toml_integer(value_of("1.5"), "i64").error().message,
            "invalid type: floating point `1.5`, expected i64");
  // A negative number has the right kind but not the right range, so the message says `invalid
  // value`. The string "2" in the next check has the wrong kind and gets `invalid type`; it isn't
  // converted.
  EXPECT_EQ(read_toml_unsigned(value_of("-1"), "usize").error().message, "invalid value: integer `-1`, expected usize");
  EXPECT_EQ(read_toml_unsigned(value_of("\"2\""), "usize").error().message,
            "invalid type: string \"2\", expected usize");
  EXPECT_EQ(expect_toml_table(value_of("[]")).error().message, "invalid type: sequence, expected a map");
  // A scalar reader knows where its value stands but not under which key, so the path stays empty.
  // Readers of lists and records put the outer steps in front.
  const ReadError error = read_toml_string(value_of("true")).error();
  EXPECT_EQ(error.position, (SourcePosition{1, 5}));
  EXPECT_EQ(error.path, "");
}

TEST(TomlReading, StringListsNameTheBadElement) {
  EXPECT_EQ(*read_toml_string_list(value_of("[\"a\", \"b\"]")), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(read_toml_string_list(value_of("[]"))->empty());
  // A single string isn't taken as a list of one element.
  EXPECT_EQ(read_toml_string_list(value_of("\"a\"")).error().message,
            "invalid type: string \"a\", expected a sequence");
  // The element's refusal is passed on with its index, counted from 0, as the path. In `v = ["a",
  // 3]` the 3 is at column 11, so the position is that of the element and not of the list.
  const ReadError error = read_toml_string_list(value_of("[\"a\", 3]")).error();
  EXPECT_EQ(error.message, "invalid type: integer `3`, expected a string");
  EXPECT_EQ(error.path, "[1]");
  EXPECT_EQ(error.position, (SourcePosition{1, 11}));
}

// `read_toml_name` returns an index into this array, so the order matters: "stable" is 1 and
// "removed" is 3. Reordering the names changes the numbers expected below.
constexpr std::array<std::string_view, 4> kStatus{"preview", "stable", "deprecated", "removed"};
// With two names the refusal joins them by `or`, where the four of `kStatus` are listed after `one
// of`.
constexpr std::array<std::string_view, 2> kScope{"file", "project"};

// A name may be a plain string, matched by case, or the only key of a table whose value is an
// empty table or array. For `{ all = 1 }` the unknown name is reported rather than the bad inner
// value, so the key is checked first.
TEST(TomlReading, ValueSetNames) {
  struct Case {
    std::string written;
    std::span<const std::string_view> names;
    // Holds the index of the expected name, or else the message of the expected refusal.
    std::variant<std::size_t, std::string> outcome;
  };
  const std::vector<Case> cases = {
      {"\"stable\"", kStatus, std::size_t{1}},
      {"\"Stable\"", kStatus, "unknown variant `Stable`, expected one of `preview`, `stable`, `deprecated`, `removed`"},
      {"\"all\"", kScope, "unknown variant `all`, expected `file` or `project`"},
      {"{ project = [] }", kScope, std::size_t{1}},
      {"{ file = {} }", kScope, std::size_t{0}},
      {"{ all = {} }", kScope, "unknown variant `all`, expected `file` or `project`"},
      {"{ all = 1 }", kScope, "unknown variant `all`, expected `file` or `project`"},
      {"{ project = 1 }", kScope, "expected table, found integer"},
      {"{ project = \"x\" }", kScope, "expected table, found string"},
      {"{ project = 1.5 }", kScope, "expected table, found float"},
      {"{ project = true }", kScope, "expected table, found boolean"},
      {"{ project = 1979-05-27 }", kScope, "expected table, found datetime"},
      {"{ project = { a = 1 } }", kScope, "expected empty table"},
      {"{ project = [1] }", kScope, "expected empty array"},
      {"{}", kScope, "wanted exactly 1 element, found 0 elements"},
      {"{ file = {}, project = {} }", kScope, "wanted exactly 1 element, more than 1 element"},
      {"1", kStatus, "wanted string or table"},
      {"1.5", kStatus, "wanted string or table"},
      {"true", kStatus, "wanted string or table"},
      {"[\"stable\"]", kStatus, "wanted string or table"},
      {"1979-05-27T07:32:00Z", kStatus, "wanted string or table"},
  };
  for (const auto& c : cases) {
    const auto result = read_toml_name(value_of(c.written), c.names);
    // `get_if` gives null when the case holds a message, so the branch taken follows from the
    // expected outcome and not from the result.
    if (const auto* index = std::get_if<std::size_t>(&c.outcome)) {
      ASSERT_TRUE(result.has_value()) << c.written << ": " << result.error().message;
      EXPECT_EQ(*result, *index) << c.written;
    } else {
      ASSERT_FALSE(result.has_value()) << c.written;
      EXPECT_EQ(result.error().message, std::get<std::string>(c.outcome)) << c.written;
    }
  }
  // the inner value's refusal names its key and points at it
  const ReadError inner = read_toml_name(value_of("{ project = 1 }"), kScope).error();
  // In `v = { project = 1 }` the inner value is at column 17, while the table itself starts at
  // column 5.
  EXPECT_EQ(inner.path, "project");
  EXPECT_EQ(inner.position, (SourcePosition{1, 17}));
}

// A small record in the manner of the catalog's rule reader, to exercise the walk.
struct Record {
  std::string id, summary;
  // An index into `kStatus`, as `read_status` returns it.
  std::size_t status = 0;
  // Optional, so that an absent `tags` differs from a given but empty list.
  std::optional<std::vector<std::string>> tags;
  bool enabled = false;
};

// Binds the name list, which leaves a reader that takes only the value, the form `field` is given
// for the other members too.
TomlRead<std::size_t> read_status(const TomlValue& value) { return read_toml_name(value, kStatus); }

std::expected<Record, ReadError> read_record(const TomlValue& value) {
  using platform::reader::field;
  using platform::reader::Presence;
  // Built once, on the first call, and then shared by later ones. The order of the fields shows in
  // the messages: it is the order of the names after `expected one of`, and it decides which
  // missing field is named first.
  static const platform::reader::RecordShape<Record, TomlValue> shape{
      "struct Rule",
      {{"id", field(&Record::id, read_toml_string), Presence::Required},
       {"summary", field(&Record::summary, read_toml_string), Presence::Required},
       {"status", field(&Record::status, read_status), Presence::Required},
       {"tags", field(&Record::tags, read_toml_string_list)},
       {"default-enabled", field(&Record::enabled, read_toml_bool)}}};
  return platform::reader::read_record(value, shape);
}

// Keys are checked as they stand in the document, so `id = 1` is reported before the `bogus` after
// it, and `bogus` before an `id` that follows. Missing fields come last: a lone bad `tags` is
// reported although `id` is absent too. With several missing, the first in the shape is named.
TEST(TomlReading, RecordsReadInDocumentOrderAndStopAtTheFirstProblem) {
  struct Case {
    std::string text;
    std::string display;  // empty: reads
  };
  const std::vector<Case> cases = {
      {"id = \"a\"\nsummary = \"s\"\nstatus = \"stable\"\n", ""},
      {"summary = \"s\"\nstatus = \"stable\"\n", "missing field `id`"},
      {"status = \"stable\"\n", "missing field `id`"},
      {"id = \"a\"\nstatus = \"stable\"\n", "missing field `summary`"},
      {"id = 1\nbogus = 2\n", "id: invalid type: integer `1`, expected a string at line 1 column 6"},
      {"bogus = 2\nid = 1\n",
       "unknown field `bogus`, expected one of `id`, `summary`, `status`, `tags`, `default-enabled`"},
      {"id = \"a\"\nId = \"b\"\n",
       "unknown field `Id`, expected one of `id`, `summary`, `status`, `tags`, `default-enabled` at line 2 column 1"},
      {"tags = \"x\"\n", "tags: invalid type: string \"x\", expected a sequence at line 1 column 8"},
      {"tags = [\"x\", false]\n", "tags[1]: invalid type: boolean `false`, expected a string at line 1 column 14"},
      {"default-enabled = \"true\"\n",
       "default-enabled: invalid type: string \"true\", expected a boolean at line 1 column 19"},
      {"summary = 2024-01-01\n", "summary: invalid type: map, expected a string at line 1 column 11"},
      {"status = 1\n", "status: wanted string or table at line 1 column 10"},
      {"[status]\nremoved = 1\n", "status.removed: expected table, found integer at line 2 column 11"},
  };
  for (const auto& c : cases) {
    const auto root = parse_toml(c.text);
    ASSERT_TRUE(root.has_value()) << c.text;
    const auto record = read_record(*root);
    if (c.display.empty()) {
      // The streamed part is evaluated only when the check fails, so `error()` isn't called on a
      // record that was read.
      EXPECT_TRUE(record.has_value()) << c.text << record.error().display();
    } else {
      ASSERT_FALSE(record.has_value()) << c.text;
      EXPECT_EQ(record.error().display(), c.display) << c.text;
    }
  }
  // The keys stand in another order than in the shape, which a table allows. `removed` is the last
  // of the four names, hence status 3.
  const auto root = parse_toml("tags = []\nid = \"a\"\nsummary = \"s\"\nstatus = \"removed\"\n");
  const Record record = *read_record(*root);
  EXPECT_EQ(record.status, 3u);
  ASSERT_TRUE(record.tags.has_value());  // given and empty, not absent
  EXPECT_TRUE(record.tags->empty());
  EXPECT_FALSE(read_record(*parse_toml("id = \"a\"\nsummary = \"s\"\nstatus = \"stable\"\n"))->tags.has_value());
  // A value that is neither a table nor, for this shape, an accepted array is refused with the
  // shape's own name, `struct Rule`.
  EXPECT_EQ(read_record(value_of("3")).error().message, "invalid type: integer `3`, expected struct Rule");
}

TEST(TomlReading, ErrorsNestUnderKeysAndPositions) {
  using platform::reader::within_index;
  using platform::reader::within_key;
  // Starts with no path and no position, so that the paths below come from the wrapping calls
  // alone.
  const ReadError inner{"m", "", std::nullopt};
  EXPECT_EQ(within_key(inner, "id").path, "id");
  // Wrapping goes from the inside out, each call putting its step in front: `id`, then `[0].id`,
  // then `rewriters[0].id`. A dot precedes a key that follows another step, but not an index.
  EXPECT_EQ(within_key(within_index(within_key(inner, "id"), 0), "rewriters").path, "rewriters[0].id");
  EXPECT_EQ(within_index(within_index(inner, 2), 1).path, "[1][2]");
  EXPECT_EQ(within_key(within_key(inner, "A"), "labels").path, "labels.A");
}

// Which fields a record written as an array gave, in order.
struct Given {
  // Indices of the fields read, joined by commas: "0,2" would mean that the first and third were
  // given.
  std::string fields;
};

TEST(TomlReading, RecordsWrittenAsArrays) {
  using platform::reader::Positional;
  using platform::reader::RecordShape;
  // the first field of both shapes is a string; every field read is noted
  const auto note = [](std::size_t index) {
    return [index](Given& given, const TomlValue& v) -> std::expected<void, ReadError> {
      // Only field 0 is checked for its kind, which gives the cases one way to fail inside an
      // element. The others accept what they are given.
      if (index == 0) {
        if (auto text = read_toml_string(v); !text) return std::unexpected(text.error());
      }
      if (!given.fields.empty()) given.fields += ",";
      given.fields += std::to_string(index);
      return {};
    };
  };
  // An array needs at least three elements here. With no text for a longer one, a fourth element
  // is passed over: `["int", 400, 1, "extra"]` still reads fields 0, 1 and 2.
  const RecordShape<Given, TomlValue> option{.expected = "struct OptionSpec",
                                             .fields = {{"type", note(0)}, {"default", note(1)}, {"min", note(2)}},
                                             .positional =
                                                 Positional{3, "struct OptionSpec with 3 elements", std::nullopt}};
  // The minimum of 0 lets an empty or half-filled array through, and the last text makes a longer
  // one an error, so three elements are refused for a shape of two fields.
  const RecordShape<Given, TomlValue> criteria{.expected = "struct BooleanCriteria",
                                               .fields = {{"true", note(0)}, {"false", note(1)}},
                                               .positional = Positional{0, "struct BooleanCriteria with 2 elements",
                                                                        "2 elements in sequence"}};
  struct Case {
    std::string written;
    // Points at one of the two shapes above, which live until the test ends.
    const RecordShape<Given, TomlValue>* shape;
    std::string outcome;  // the fields read joined by ",", or the error display
  };
  // `[false, 400]` is both too short and wrong in its first element. The element is reported, so
  // elements are read in turn and a missing one is noticed only when it is reached.
  const std::vector<Case> cases = {
      {"[\"int\", 400, 1]", &option, "0,1,2"},
      {"[\"int\", 400, 1, \"extra\"]", &option, "0,1,2"},
      {"[\"int\", 400]", &option, "invalid length 2, expected struct OptionSpec with 3 elements at line 1 column 5"},
      {"[]", &option, "invalid length 0, expected struct OptionSpec with 3 elements at line 1 column 5"},
      {"[false, 400]", &option, "[0]: invalid type: boolean `false`, expected a string at line 1 column 6"},
      {"[]", &criteria, ""},
      {"[\"t\"]", &criteria, "0"},
      {"[\"t\", \"f\", \"x\"]", &criteria, "invalid length 3, expected 2 elements in sequence at line 1 column 5"},
      // a table is read by its keys instead
      {"{ false = \"f\" }", &criteria, "1"},
      {"1", &criteria, "invalid type: integer `1`, expected struct BooleanCriteria at line 1 column 5"},
  };
  for (const auto& c : cases) {
    const auto given = platform::reader::read_record(value_of(c.written), *c.shape);
    // Success and refusal are folded into one string, so a single comparison covers both. An empty
    // outcome means a record read with no fields given.
    const std::string outcome = given ? given->fields : given.error().display();
    EXPECT_EQ(outcome, c.outcome) << c.written;
  }
}

}  // namespace

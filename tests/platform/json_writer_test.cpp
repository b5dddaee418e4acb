// The JSON writer: the same calls in the compact and the indented layout, escapes, member
// order, values of a tree, the first write error kept, and the calls that break a document.
#include "platform/json/writer.hpp"

#include <gtest/gtest.h>

#include "platform/json/parse.hpp"
#include "platform/json/write.hpp"

#include <functional>
#include <string>
#include <vector>

namespace {

using platform::StringWriter;
using platform::WriteResult;
using platform::json::JsonArray;
using platform::json::JsonObject;
using platform::json::JsonValue;
using platform::json::JsonWriter;

// Accepts `budget` bytes, then fails every write with EPIPE.
class FailingWriter final : public platform::OutputWriter {
 public:
  explicit FailingWriter(std::size_t budget) : budget_(budget) {}
  WriteResult write(std::string_view bytes) override {
    ++calls;
    // Refuses a write that is larger than what is left without taking part of it or lowering the
    // budget, so a later, shorter write can still get through.
    if (bytes.size() > budget_) return std::unexpected(std::make_error_code(std::errc::broken_pipe));
    budget_ -= bytes.size();
    written.append(bytes);
    return {};
  }
  std::string written;
  int calls = 0;

 private:
  std::size_t budget_;
};

using Write = std::function<void(JsonWriter&)>;

// Runs the calls on a fresh writer and returns the finished text; an indent of 0 gives the compact
// layout. The table and the death cases share it, so the calls of a case leave finish() to this
// function.
std::string written(const Write& write, std::size_t indent) {
  std::string out;
  StringWriter sink(out);
  JsonWriter writer(sink, indent);
  write(writer);
  // Finishing adds the newline that ends the expected texts, and it is also where an incomplete
  // document is noticed.
  EXPECT_TRUE(writer.finish());
  return out;
}

TEST(JsonWriter, LaysOutDocumentsCompactAndIndented) {
  struct Case {
    const char* name;
    Write write;
    std::string compact;
    std::string indented;
  };
  const std::vector<Case> cases = {
      {"separators follow the nesting; empty containers stay on one line",
       [](JsonWriter& w) {
         w.begin_object();
         w.key("a");
         w.begin_array();
         w.unsigned_integer(1);
         w.begin_object();
         w.end_object();
         w.begin_array();
         w.end_array();
         w.string("x");
         w.end_array();
         w.key("o");
         w.begin_object();
         w.end_object();
         w.end_object();
       },
       "{\"a\":[1,{},[],\"x\"],\"o\":{}}\n",
       "{\n  \"a\": [\n    1,\n    {},\n    [],\n    \"x\"\n  ],\n  \"o\": {}\n}\n"},
      {"members keep the order they are written in",
       [](JsonWriter& w) {
         w.begin_object();
         w.key("z");
         w.integer(-1);
         w.key("a");
         w.null();
         // Takes the key together with the value: a null pointer still writes the member, with
         // null as its value, and does not leave it out.
         w.string_or_null("m", nullptr);
         const std::string present = "p";
         w.string_or_null("n", &present);
         w.key("b");
         w.boolean(false);
         w.end_object();
       },
       "{\"z\":-1,\"a\":null,\"m\":null,\"n\":\"p\",\"b\":false}\n",
       "{\n  \"z\": -1,\n  \"a\": null,\n  \"m\": null,\n  \"n\": \"p\",\n  \"b\": false\n}\n"},
      {"integers at both ends of their range",
       [](JsonWriter& w) {
         w.begin_array();
         w.unsigned_integer(18446744073709551615u);
         // Named by its macro because C++ reads -9223372036854775808 as a minus applied to a
         // number too large for a signed 64-bit integer.
         w.integer(INT64_MIN);
         w.boolean(true);
         w.end_array();
       },
       "[18446744073709551615,-9223372036854775808,true]\n",
       "[\n  18446744073709551615,\n  -9223372036854775808,\n  true\n]\n"},
      {"keys and strings escaped",
       [](JsonWriter& w) {
         w.begin_object();
         w.key("k\"\\");
         // Ten bytes: seven single ones up to the space, two for é and one for the slash, which is
         // written without an escape.
         w.string(std::string("\x01\t\n\b\f\r é/", 10));
         w.end_object();
       },
       "{\"k\\\"\\\\\":\"\\u0001\\t\\n\\b\\f\\r é/\"}\n", "{\n  \"k\\\"\\\\\": \"\\u0001\\t\\n\\b\\f\\r é/\"\n}\n"},
      {"the bracket of an old-style workflow command mark, and of one with ignorable characters inside",
       [](JsonWriter& w) {
         w.begin_array();
         // Two number signs before the bracket make the mark, and a third in front changes
         // nothing. A single sign does not, nor do two with a visible letter between them, as in
         // #a#[. The zero-width space U+200B does not separate them, so that bracket is escaped as
         // well.
         w.string("x ##[error]y #[ ###[ #\u200b#[ #a#[");
         w.end_array();
       },
       "[\"x ##\\u005berror]y #[ ###\\u005b #\u200b#\\u005b #a#[\"]\n",
       "[\n  \"x ##\\u005berror]y #[ ###\\u005b #\u200b#\\u005b #a#[\"\n]\n"},
      {"a tree value keeps its object order, nests at the current depth, numbers in shortest form",
       [](JsonWriter& w) {
         w.begin_object();
         w.key("q");
         // The object stays b before a, where write_json would sort its keys. Inside the member q
         // its lines start one level deeper, and 2.0 keeps its fraction so that it still reads as
         // floating point.
         w.value(JsonValue(JsonObject{{"b", JsonValue(2.0)}, {"a", JsonValue(JsonArray{JsonValue(0.5)})}}));
         w.end_object();
       },
       "{\"q\":{\"b\":2.0,\"a\":[0.5]}}\n", "{\n  \"q\": {\n    \"b\": 2.0,\n    \"a\": [\n      0.5\n    ]\n  }\n}\n"},
      {"JSON text is placed like any value and written as it is",
       [](JsonWriter& w) {
         w.begin_array();
         // In the indented layout the text gets its comma and the indent of its first line, but
         // its inside is not laid out anew: {"x":[1]} stays on one line.
         w.json_text("{\"x\":[1]}");
         w.json_text("2");
         w.end_array();
       },
       "[{\"x\":[1]},2]\n", "[\n  {\"x\":[1]},\n  2\n]\n"},
      {"a scalar document", [](JsonWriter& w) { w.string("s"); }, "\"s\"\n", "\"s\"\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(written(c.write, 0), c.compact) << c.name;
    EXPECT_EQ(written(c.write, platform::json::kPeopleIndent), c.indented) << c.name;
  }
}

// A text whose "##[" or "##vso[" is written with an escaped bracket reads back as itself, from
// both writers.
TEST(JsonWriter, CommandMarksReadBackAsTheirText) {
  // Mixes plain marks, marks that follow one another or start inside a broken one, marks with
  // ignorable characters such as the soft hyphen U+00AD inside, and near misses with a visible
  // character before the bracket. The text has to survive in all of them.
  for (const std::string text : {"##[", "a##[b##[c", "#\u00ad#[", "##\"[", "##\u00e9[",
                                 "##vso[task.setvariable variable=X]1", "##v##vso[", "#\u200b#v\u00adso["}) {
    std::string compact;
    platform::json::append_json_string(compact, text);
    EXPECT_EQ(compact.find("##["), std::string::npos) << compact;
    EXPECT_EQ(compact.find("vso["), std::string::npos) << compact;
    const auto read = platform::json::parse_json(compact);
    ASSERT_TRUE(read) << compact;
    ASSERT_NE(read->get_if<std::string>(), nullptr);
    EXPECT_EQ(*read->get_if<std::string>(), text);
  }
}

TEST(JsonWriter, IndentsByTheGivenWidth) {
  const std::string text = written(
      [](JsonWriter& w) {
        w.begin_array();
        w.begin_array();
        w.null();
        w.end_array();
        w.end_array();
      },
      4);
  // The null is two arrays deep, so it stands behind 2 * 4 = 8 spaces.
  EXPECT_EQ(text, "[\n    [\n        null\n    ]\n]\n");
}

TEST(JsonWriter, StopsAtTheFirstWriteError) {
  FailingWriter sink(5);
  JsonWriter json(sink);
  json.begin_object();
  json.key("abc");  // `"abc":` does not fit
  // The opening brace used one byte of the budget and the six of the key were refused, which
  // leaves 4. The closing brace would fit, so only a writer that remembers its error keeps the
  // text at "{" and this count unchanged.
  const int calls = sink.calls;
  json.string("never written");
  json.end_object();
  EXPECT_EQ(sink.written, "{");
  EXPECT_EQ(sink.calls, calls);
  ASSERT_FALSE(json.status());
  EXPECT_EQ(json.status().error(), std::make_error_code(std::errc::broken_pipe));
  // A document left unfinished by the failure still ends with the error, not a broken invariant.
  FailingWriter early(1);
  JsonWriter cut(early);
  cut.begin_array();
  // The bracket has used up the budget of 1, so the string is refused and the array stays open.
  // With a working sink, finishing in that state ends the process, as the death cases below show.
  cut.string("too long");
  ASSERT_FALSE(cut.finish());
  EXPECT_EQ(early.written, "[");
}

// GoogleTest runs suites whose names end in DeathTest before the others, since forking is best
// done before other tests have started threads.
TEST(JsonWriterDeathTest, CallsThatBreakTheDocumentEndTheProcess) {
  // the case, the calls, the message of the broken invariant
  struct Case {
    const char* name;
    Write write;
    const char* message;
  };
  // The first four cases break a rule during their own calls: the second null, for one, comes when
  // the document already has its value. The last two make no wrong call, and the rule is broken
  // only when written() calls finish().
  const std::vector<Case> cases = {
      {"a key outside an object",
       [](JsonWriter& w) {
         w.begin_array();
         w.key("k");
       },
       "a JSON key belongs inside an object"},
      {"a value without its key",
       [](JsonWriter& w) {
         w.begin_object();
         w.null();
       },
       "a JSON member needs its key"},
      {"a second document value",
       [](JsonWriter& w) {
         w.null();
         w.null();
       },
       "a JSON document holds one value"},
      {"an array closed as an object",
       [](JsonWriter& w) {
         w.begin_array();
         w.end_object();
       },
       "JSON containers close in order"},
      {"finished with a container open", [](JsonWriter& w) { w.begin_object(); }, "a finished JSON document is whole"},
      {"finished with nothing written", [](JsonWriter&) {}, "a finished JSON document is whole"},
  };
  for (const auto& c : cases) {
    // The calls run in a child process, which has to end abnormally or with a nonzero exit code
    // and print the message to stderr. The message is matched as a regular expression, so a
    // special character in a new one needs escaping.
    EXPECT_DEATH(written(c.write, 0), c.message) << c.name;
  }
}

}  // namespace

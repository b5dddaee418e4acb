// The indented JSON writer: layout of nested and empty containers, member order, scalars.
#include "platform/json/pretty_writer.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace {

using platform::json::JsonArray;
using platform::json::JsonObject;
using platform::json::JsonValue;
using platform::json::PrettyJsonWriter;

// Each call has a writer of its own, so no depth or pending comma carries over between cases.
// `finish` is called on an rvalue: the writer is given up for its text, which ends with a newline.
std::string written(const std::function<void(PrettyJsonWriter&)>& write) {
  PrettyJsonWriter writer;
  write(writer);
  return std::move(writer).finish();
}

TEST(PrettyJsonWriter, LaysOutDocuments) {
  struct Case {
    const char* name;
    std::function<void(PrettyJsonWriter&)> write;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"empty containers stay on one line",
       [](PrettyJsonWriter& w) {
         // Whether a container is empty is known only when it ends, so the line break after its
         // opening bracket has to depend on a first item arriving.
         w.begin_object();
         w.key("a");
         w.begin_array();
         w.end_array();
         w.key("o");
         w.begin_object();
         w.end_object();
         w.end_object();
       },
       "{\n  \"a\": [],\n  \"o\": {}\n}\n"},
      {"members keep the order they are written in",
       [](PrettyJsonWriter& w) {
         w.begin_object();
         w.key("z");
         w.integer(-1);
         w.key("a");
         w.null();
         // A null pointer still writes the member, with `null` as its value, rather than dropping
         // the key.
         w.string_or_null("m", nullptr);
         w.end_object();
       },
       "{\n  \"z\": -1,\n  \"a\": null,\n  \"m\": null\n}\n"},
      {"nested arrays indent one level each",
       [](PrettyJsonWriter& w) {
         w.begin_array();
         w.begin_array();
         w.boolean(true);
         // This is 2^64 - 1, which a signed 64-bit integer cannot hold and a double would round.
         w.unsigned_integer(18446744073709551615u);
         w.end_array();
         w.string("x\"\\\t/é");
         w.end_array();
       },
       "[\n  [\n    true,\n    18446744073709551615\n  ],\n  \"x\\\"\\\\\\t/é\"\n]\n"},
      {"a value keeps its object order and writes numbers in shortest form",
       [](PrettyJsonWriter& w) {
         // `b` comes before `a` to show that nothing sorts the members, and 2.0 keeps its `.0`, so
         // it still reads as a floating-point number.
         w.value(JsonValue(JsonObject{{"b", JsonValue(2.0)}, {"a", JsonValue(JsonArray{JsonValue(0.5)})}}));
       },
       "{\n  \"b\": 2.0,\n  \"a\": [\n    0.5\n  ]\n}\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(written(c.write), c.expected) << c.name;
}

// A whole value written after a key starts on the key's line and indents from the depth already
// open: `k` gets four spaces, two for each object around it.
TEST(PrettyJsonWriter, AValueNestsAtTheCurrentDepth) {
  const std::string text = written([](PrettyJsonWriter& w) {
    w.begin_object();
    w.key("q");
    w.value(JsonValue(JsonObject{{"k", JsonValue("v")}}));
    w.end_object();
  });
  EXPECT_EQ(text, "{\n  \"q\": {\n    \"k\": \"v\"\n  }\n}\n");
}

// The `DeathTest` ending makes googletest run this suite before the others. The misuse happens in
// a child process, so the test program itself goes on.
TEST(PrettyJsonWriterDeathTest, AKeyOutsideAnObjectEndsTheProcess) {
  EXPECT_DEATH(written([](PrettyJsonWriter& w) {
                 w.begin_array();
                 w.key("k");
               }),
               "");
}

}  // namespace

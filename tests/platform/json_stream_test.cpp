// JsonStream: separators placed by nesting, the compact form and escapes, and the first
// write error kept while nothing more is written.
#include "platform/json/stream.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::JsonStream;
using platform::StringWriter;
using platform::WriteResult;

// Accepts `budget` bytes, then fails every write with EPIPE.
class FailingWriter final : public platform::OutputWriter {
 public:
  explicit FailingWriter(std::size_t budget) : budget_(budget) {}
  WriteResult write(std::string_view bytes) override {
    ++calls;
    // A write is taken whole or not at all, and a refused one leaves the budget as it was, so a
    // shorter write after it could still succeed.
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

TEST(JsonStream, PlacesSeparatorsByNesting) {
  std::string out;
  StringWriter writer(out);
  JsonStream json(writer);
  json.begin_object();
  json.key("a");
  json.begin_array();
  json.u64(1);
  // Empty containers in the middle of an array show that closing one leaves the outer array
  // expecting a comma.
  json.begin_object();
  json.end_object();
  json.begin_array();
  json.end_array();
  json.string("x");
  json.end_array();
  json.key("b");
  json.boolean(false);
  json.key("c");
  json.null();
  json.key("d");
  json.u64(18446744073709551615u);
  json.end_object();
  // The stream ends no line by itself; the newline in the expected text comes from this call.
  json.raw("\n");
  EXPECT_EQ(out, "{\"a\":[1,{},[],\"x\"],\"b\":false,\"c\":null,\"d\":18446744073709551615}\n");
  EXPECT_TRUE(json.status());
}

TEST(JsonStream, EscapesKeysAndStrings) {
  std::string out;
  StringWriter writer(out);
  JsonStream json(writer);
  json.begin_object();
  json.key("k\"\\");
  // The length counts bytes: seven single ones up to the space and two for é.
  json.string(std::string("\x01\t\n\b\f\r é", 9));
  json.end_object();
  EXPECT_EQ(out, "{\"k\\\"\\\\\":\"\\u0001\\t\\n\\b\\f\\r é\"}");
}

TEST(JsonStream, StopsAtTheFirstWriteError) {
  FailingWriter writer(5);
  JsonStream json(writer);
  json.begin_object();
  json.key("abc");  // `"abc":` does not fit
  // Taken after the refused key. The brace leaves a budget of 4, so the closing brace would fit if
  // it were tried; equal counts show that the writer is not called again.
  const int calls = writer.calls;
  json.string("never written");
  json.end_object();
  EXPECT_EQ(writer.written, "{");
  EXPECT_EQ(writer.calls, calls);
  ASSERT_FALSE(json.status());
  EXPECT_EQ(json.status().error(), std::make_error_code(std::errc::broken_pipe));
}

}  // namespace

// The inline text and the JSON form of TOML values, on values read from TOML texts.
#include <gtest/gtest.h>

#include <string>

#include "platform/json/write.hpp"
#include "platform/toml/json_form.hpp"
#include "platform/toml/parse.hpp"
#include "platform/toml/write.hpp"

namespace {

using namespace platform::toml;

// The value of `v` in the document `v = {text}`.
TomlValue value_of(const std::string& text) {
  // The text is placed after `v = `, so it must be a single TOML value.
  auto document = parse_toml("v = " + text + "\n");
  if (!document) {
    ADD_FAILURE() << text << ": " << document.error().display();
    return TomlValue(TomlTable{});
  }
  // Returns a copy, because the document ends with this function.
  return *document->as_table()->find("v");
}

TEST(TomlWrite, InlineTextOfEachKind) {
  struct Case {
    const char* toml;
    const char* text;
  };
  const Case cases[] = {
      {"\"strict\"", "\"strict\""},
      {"'C:\\dir'", "\"C:\\\\dir\""},
      {"\"say \\\"hi\\\"\\n\\ttab\"", "\"say \\\"hi\\\"\\n\\ttab\""},
      {"\"\\u0001\\u007f é\"", "\"\\u0001\\u007F é\""},
      {"900", "900"},
      {"-3", "-3"},
      {"1.0", "1.0"},
      {"0.1", "0.1"},
      {"-inf", "-inf"},
      {"nan", "nan"},
      {"true", "true"},
      {"1979-05-27T07:32:00Z", "1979-05-27T07:32:00Z"},
      {"1979-05-27", "1979-05-27"},
      {"[]", "[]"},
      {"[1, \"a\", [true]]", "[1, \"a\", [true]]"},
      {"{}", "{}"},
      {"{ b = 1, a = \"x\", \"odd key\" = [2] }", "{ b = 1, a = \"x\", \"odd key\" = [2] }"},
  };
  for (const auto& test : cases) EXPECT_EQ(toml_value_text(value_of(test.toml)), test.text) << test.toml;
}

// Unlike the inline text, JSON objects come out sorted by key, so `z` before `a` turns into `a`
// before `z`. A date or time, having no JSON kind, becomes an object with one special key, also
// inside an array.
TEST(TomlWrite, JsonFormOfEachKind) {
  struct Case {
    const char* toml;
    const char* json;
  };
  const Case cases[] = {
      {"\"a\\\"b\"", "\"a\\\"b\""},
      {"-7", "-7"},
      {"2.5", "2.5"},
      {"3.0", "3.0"},
      {"false", "false"},
      {"[1, [2]]", "[1,[2]]"},
      {"{ z = 1, a = { b = true } }", "{\"a\":{\"b\":true},\"z\":1}"},
      {"07:32:00.5", "{\"$__toml_private_datetime\":\"07:32:00.5\"}"},
      {"[1979-05-27]", "[{\"$__toml_private_datetime\":\"1979-05-27\"}]"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(platform::json::write_json(toml_to_json(value_of(test.toml))), test.json) << test.toml;
  }
}

}  // namespace

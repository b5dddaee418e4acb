// YAML values: core-schema descriptions, standard tags, value trees and unique keys.
#include "platform/yaml/value.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/yaml/reader.hpp"

namespace {

using platform::yaml::describe;
using platform::yaml::describe_node;
using platform::yaml::read_yaml_documents;
using platform::yaml::to_value_tree;
using platform::yaml::ValueTreeOptions;
using platform::yaml::YamlNode;
using platform::yaml::YamlValue;

// Wraps the text as the value of a one-entry block mapping, so the reader parses it in place and
// its first character stands at column 4. The node is returned by value, so it outlives the
// documents read here.
YamlNode value_node(const std::string& value_text) {
  auto docs = read_yaml_documents("v: " + value_text + "\n");
  EXPECT_TRUE(docs.at(0).has_value()) << value_text;
  return docs.at(0)->root.entries.at(0).value;
}

TEST(YamlValue, CoreSchemaDescriptions) {
  // Only plain scalars are resolved by their look: a quoted or block `3` stays a string unless a
  // standard tag says otherwise. 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit
  // integer; one more becomes a floating point number, shown with rounded digits.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "unit value"},
      {"~", "unit value"},
      {"Null", "unit value"},
      {"NULL", "unit value"},
      {"'null'", "string \"null\""},
      {"true", "boolean `true`"},
      {"FALSE", "boolean `false`"},
      {"yes", "string \"yes\""},
      {"3", "integer `3`"},
      {"-3", "integer `-3`"},
      {"+12", "integer `12`"},
      {"0x1F", "integer `31`"},
      {"0o17", "integer `15`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"18446744073709551616", "floating point `18446744073709552000.0`"},
      {"1.5", "floating point `1.5`"},
      {"-.5e1", "floating point `-5.0`"},
      {"1e3", "floating point `1000.0`"},
      {".inf", "floating point `inf`"},
      {"-.INF", "floating point `-inf`"},
      {".NaN", "floating point `NaN`"},
      {"1_000", "string \"1_000\""},
      {"\"3\"", "string \"3\""},
      {"|\n  3\n", "string \"3\\n\""},
      {"!!str 3", "string \"3\""},
      {"!!int '3'", "integer `3`"},
      {"!!float 3", "floating point `3.0`"},
      {"!!null ''", "unit value"},
      {"[a]", "sequence"},
      {"{a: 1}", "map"},
      {"!thing {a: 1}", "enum"},
      {"!thing x", "enum"},
  };
  for (const auto& [text, description] : cases) {
    EXPECT_EQ(describe_node(value_node(text)), description) << text;
  }
}

TEST(YamlValue, StandardTagsThatDoNotFitAreRefused) {
  // The refused text is quoted as a string even where it would resolve to something else untagged:
  // `!!bool 1` reports string "1", not integer `1`.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"!!int x", "invalid value: string \"x\", expected an integer"},
      {"!!bool 1", "invalid value: string \"1\", expected a boolean"},
      {"!!float x", "invalid value: string \"x\", expected a float"},
      {"!!null x", "invalid value: string \"x\", expected null"},
  };
  for (const auto& [text, message] : cases) {
    auto value = platform::yaml::resolve_scalar(value_node(text));
    ASSERT_FALSE(value.has_value()) << text;
    EXPECT_EQ(value.error(), message);
  }
}

TEST(YamlValue, ValueTreeKeepsOrderAndRefusesLocalTagsWithPosition) {
  // The repeated `b` must survive as an entry of its own: with the default options, keys are not
  // checked for duplicates.
  const YamlNode node = value_node("{b: 1, a: [x, ~], b: 2}");
  auto tree = to_value_tree(node, "rule");
  ASSERT_TRUE(tree.has_value());
  const auto& entries = *tree->mapping();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(*entries[0].key.string(), "b");
  EXPECT_EQ(*entries[2].value.unsigned_integer(), 2u);
  EXPECT_TRUE(entries[1].value.sequence()->at(1).is_null());

  auto tagged = to_value_tree(value_node("{a: [!x 1]}"), "rule");
  ASSERT_FALSE(tagged.has_value());
  // The position is that of the tagged item, not of the mapping: in `v: {a: [!x 1]}` the `!` is
  // the ninth character.
  EXPECT_EQ(tagged.error().display(), "rule: invalid type: enum, expected any value at line 1 column 9");
  // The text replaces "any value" in the refusal; the flag asks for unique keys.
  ValueTreeOptions metadata{"any YAML value", true};
  EXPECT_EQ(to_value_tree(value_node("!x 1"), "metadata.a", metadata).error().message,
            "invalid type: enum, expected any YAML value");
}

TEST(YamlValue, UniqueKeysWhenAsked) {
  // Keys are compared by what they resolve to, not by their spelling: `1` and `0x1` are both the
  // integer 1. A sequence as key is compared by content, and its message names no key.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{a: 1, a: 2}", "duplicate entry with key \"a\""},
      {"{1: x, 0x1: y}", "duplicate entry with key 1"},
      {"{~: x, null: y}", "duplicate entry with null key"},
      {"{[1]: x, [1]: y}", "duplicate entry in YAML map"},
  };
  for (const auto& [text, message] : cases) {
    // The same text converts without the flag, so the refusal below comes from the uniqueness
    // check alone.
    EXPECT_TRUE(to_value_tree(value_node(text), "").has_value()) << text;
    auto unique = to_value_tree(value_node(text), "", ValueTreeOptions{"any YAML value", true});
    ASSERT_FALSE(unique.has_value()) << text;
    EXPECT_EQ(unique.error().message, message);
  }
  // Uniqueness holds within one mapping, so the inner `a` does not clash with the outer; the
  // string '1' and the integer 1 are different keys.
  EXPECT_TRUE(
      to_value_tree(value_node("{a: 1, b: {a: 2}, '1': x, 1: y}"), "", ValueTreeOptions{"any YAML value", true}));
}

}  // namespace

// Finding a node of a parsed JSON document in its text: the last byte of a value or of a
// member's key, through blanks, escapes, brackets inside strings and a byte order mark.
#include "platform/json/subject_position.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/json/parse.hpp"

namespace {

using platform::SourcePosition;
using platform::json::JsonArray;
using platform::json::JsonObject;
using platform::json::JsonValue;

// Parses a document, picks one node of its tree and checks the line and column at which that node
// ends in the text. A node is identified by its address, so the subject has to come from the same
// tree that is passed along with the text. The two helpers step down by index and not by key,
// which lets a case tell repeated keys apart; they expect a value of the right kind.
const JsonValue& member(const JsonValue& value, std::size_t index) {
  return value.get_if<JsonObject>()->at(index).value;
}
const JsonValue& item(const JsonValue& value, std::size_t index) { return value.get_if<JsonArray>()->at(index); }

TEST(JsonSubjectPosition, Table) {
  struct Case {
    std::string name;
    std::string text;
    // picks the subject from the parsed root
    std::function<const void*(const JsonValue&)> subject;
    std::optional<SourcePosition> position;
  };
  // Positions count from 1. In {"a": 12345, "b": true} the number fills columns 7 to 11, so its
  // place is 11. A member as the subject ends with its key: the second "a" closes at column 12.
  // The three bytes of a byte order mark count as columns, which puts the 2 of [1, 2] at 8 instead
  // of 5.
  const std::vector<Case> cases = {
      {"the root object ends at its closing brace", "{}", [](const JsonValue& root) { return &root; },
       SourcePosition{1, 2}},
      {"a scalar ends at its last byte", R"({"a": 12345, "b": true})",
       [](const JsonValue& root) { return &member(root, 0); }, SourcePosition{1, 11}},
      {"a literal after another member", R"({"a": 12345, "b": true})",
       [](const JsonValue& root) { return &member(root, 1); }, SourcePosition{1, 22}},
      {"a member is found by its key", R"({"a": 1, "a": 2})",
       [](const JsonValue& root) { return &root.get_if<JsonObject>()->at(1); }, SourcePosition{1, 12}},
      {"strings holding quotes, brackets and commas are skipped whole",
       "{\"x\": \"a\\\"]},[{\", \"y\": [null, \"\\\\\", {\"z\": -1.5e3}]}",
       [](const JsonValue& root) { return &member(item(member(root, 1), 2), 0); }, SourcePosition{1, 48}},
      {"lines are counted, columns in bytes", "[\n  \"\xC3\xA9\",\n\t[ ]\r\n]",
       [](const JsonValue& root) { return &item(root, 1); }, SourcePosition{3, 4}},
      {"a byte order mark before the document", "\xEF\xBB\xBF[1, 2]",
       [](const JsonValue& root) { return &item(root, 1); }, SourcePosition{1, 8}},
      {"no subject, no place", "[1]", [](const JsonValue&) { return nullptr; }, std::nullopt},
  };
  // Belongs to no parsed tree, so a search for its address must come back empty.
  const JsonValue elsewhere;
  for (const Case& c : cases) {
    const auto root = platform::json::parse_json(c.text);
    ASSERT_TRUE(root.has_value()) << c.name;
    EXPECT_EQ(platform::json::json_subject_position(c.text, *root, c.subject(*root)), c.position) << c.name;
  }
  const auto root = platform::json::parse_json("[1]");
  EXPECT_EQ(platform::json::json_subject_position("[1]", *root, &elsewhere), std::nullopt);
}

}  // namespace

// Key paths of the typed readers found again in a parsed TOML text: the place of a key, or of a
// list element, whatever the keys hold.
#include "platform/toml/key_path_place.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/toml/parse.hpp"

namespace {

using platform::SourcePosition;

TEST(TomlKeyPathPlace, KeysAndListElements) {
  const std::string text =
      "select = [\"a\", \"b\"]\n"                 // 1
      "[rules.\"x.y\"]\n"                         // 2
      "enabled = true\n"                          // 3
      "[rules.x]\n"                               // 4
      "limit = 1\n"                               // 5
      "[[overrides]]\n"                           // 6
      "files = [\"*.py\"]\n"                      // 7
      "[[overrides]]\n"                           // 8
      "severity = { \"bad[0]\" = \"error\" }\n";  // 9
  const auto root = platform::toml::parse_toml(text);
  ASSERT_TRUE(root.has_value()) << root.error().message;
  const auto& table = *root->as_table();
  struct Case {
    std::string path;
    std::optional<SourcePosition> place;
  };
  const Case cases[] = {
      {"select", SourcePosition{1, 1}},
      {"select[1]", SourcePosition{1, 16}},
      {"rules.x.y", SourcePosition{2, 8}},  // a key holding a dot, as written
      {"rules.x.y.enabled", SourcePosition{3, 1}},
      {"rules.x", SourcePosition{4, 8}},
      {"rules.x.limit", SourcePosition{5, 1}},
      {"overrides[0].files[0]", SourcePosition{7, 10}},
      {"overrides[1].severity.bad[0]", SourcePosition{9, 14}},  // a key holding brackets
      {"select[2]", std::nullopt},
      {"select[x]", std::nullopt},
      {"rules.z", std::nullopt},
      {"rules.x.limit.deeper", std::nullopt},
      {"overrides[0].severity", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::toml::key_path_place(table, c.path), c.place) << c.path;
}

}  // namespace

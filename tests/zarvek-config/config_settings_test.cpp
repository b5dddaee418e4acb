// --config settings: refusals at the option, several keys, merging lists and tables over the defaults.
#include "zarvek-config/config_settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/utf8.hpp"
#include "platform/toml/parse.hpp"
#include "zarvek-config/config_debug.hpp"
#include "zarvek-config/config_parse.hpp"

namespace {

using namespace zarvek_config;
using platform::toml::TomlTable;

// Must match the reader's list character for character, like the constant of the same name in the
// reader's tests; a new configuration key changes both.
const std::string kConfigKeyList =
    "one of `select`, `extend-select`, `ignore`, `preview`, `languages`, `extend-exclude`, `extend-include`, "
    "`code-dirs`, `rule-dirs`, `external`, `compat-norvel-ignore`, `catalogs`, `replace`, `rules`, `overrides`";

// The configuration of a `zarvek.toml` text, as discovery would have loaded it.
LoadedConfig loaded_from(const std::string& text) {
  auto document = read_zarvek_toml_text(text);
  if (!document) {
    ADD_FAILURE() << document.error().display();
    return {};
  }
  // Carries the read configuration together with the table it came from. Settings are merged into
  // the table and the outcome is read again, so the two have to stem from the same text.
  return LoadedConfig{document->config, "root", document->table, std::filesystem::path("root/zarvek.toml")};
}

// For settings that are meant to parse. On failure it returns an empty table, which would merge as
// no change at all; the recorded failure is what keeps such a test from passing unnoticed.
TomlTable setting(const std::string& text) {
  auto table = parse_config_setting(text);
  if (!table) {
    ADD_FAILURE() << text << ": " << table.error().display();
    return {};
  }
  return *table;
}

// The configuration after applying the settings, in order, over the file's text.
Config applied(const std::string& file, const std::vector<std::string>& settings) {
  std::vector<TomlTable> tables;
  // Keeps the order of the command line, which decides the winner when two settings name the same
  // key.
  for (const auto& text : settings) tables.push_back(setting(text));
  auto result = apply_config_settings(loaded_from(file), tables);
  if (!result) {
    ADD_FAILURE() << result.error().display();
    return {};
  }
  return result->config;
}

TEST(ConfigSettings, RefusedSettingsAreLocatedAtTheOption) {
  struct Case {
    std::string text;
    std::string message;  // the whole message, or its beginning when it ends with "…"
  };
  // Blank and comment-only texts are valid TOML, yet they are refused because they set nothing.
  // `tool.zarvek.select` is unknown since a setting starts at the configuration itself, not at the
  // root of a pyproject file. Columns count from one: `select = [` has 10 characters, so the
  // missing rest is reported at column 11, and `select = [1,` on the second line gives column 13.
  const std::vector<Case> cases = {
      {"", "empty setting: write a `key = value` pair"},
      {"   \t ", "empty setting: write a `key = value` pair"},
      {"# only a comment", "empty setting: write a `key = value` pair"},
      {"\n\n", "empty setting: write a `key = value` pair"},
      {"bogus = 1", "unknown field `bogus`, expected " + kConfigKeyList},
      {"tool.zarvek.select = []", "unknown field `tool`, expected " + kConfigKeyList},
      {"select = \"all\"", "invalid type: string \"all\", expected a sequence\nat key `select`"},
      {"rules.ZV001.enabled = \"no\"", "invalid type: string \"no\", expected a boolean\nat key `rules.ZV001.enabled`"},
      {"rules.x.severity = \"fatal\"",
       "unknown variant `fatal`, expected one of `error`, `warning`, `info`, `off`\nat key `rules.x.severity`"},
      {"overrides = [{ ignore = [] }]", "missing field `files`\nat key `overrides[0]`"},
      {"select = [", "line 1, column 11: …"},
      {"preview = true\nselect = [1,", "line 2, column 13: …"},
      {"key with spaces", "line 1, column …"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_config_setting(c.text);
    ASSERT_FALSE(parsed.has_value());
    // Exactly one issue is expected, even for a text of several lines; this also guards the access
    // to the first element below.
    ASSERT_EQ(parsed.error().issues.size(), 1u);
    const ConfigIssue& issue = parsed.error().issues[0];
    EXPECT_FALSE(issue.file.has_value());
    EXPECT_EQ(issue.location, "--config");
    // the sentence, then the lines of its excerpt
    std::string shown = issue.message;
    // Joins the excerpt to the message with line feeds, so that a row can state everything the
    // user sees as one string.
    for (const std::string& line : issue.excerpt) shown += "\n" + line;
    if (c.message.ends_with("…")) {
      const std::string start = c.message.substr(0, c.message.size() - std::string("…").size());
      EXPECT_EQ(shown.substr(0, start.size()), start) << shown;
    } else {
      EXPECT_EQ(shown, c.message);
    }
    // Nothing may trail the message, neither blanks nor an empty last line; leading white space is
    // not checked.
    EXPECT_EQ(shown, std::string(platform::trim_white_space_end(shown)));
  }
  // a value of the command line need not be UTF-8, but the message that quotes it is
  EXPECT_TRUE(platform::is_valid_utf8(parse_config_setting("select = [\"\xFF").error().display()));
  EXPECT_EQ(parse_config_setting("bogus = 1").error().display(),
            "--config: unknown field `bogus`, expected " + kConfigKeyList);
}

// Dotted keys build nested tables, so the second line adds a single top-level entry `rules` with
// the rule inside it. The rule name is accepted although no such rule exists, because names are
// only compared with a catalog during validation.
TEST(ConfigSettings, ASettingMayHoldSeveralKeysAndNameUnknownRules) {
  const TomlTable two = setting("preview = true\nrules.no-such-rule.severity = \"off\"");
  ASSERT_EQ(two.entries.size(), 2u);
  EXPECT_EQ(two.entries[0].key, "preview");
  EXPECT_EQ(two.entries[1].key, "rules");
  const Config config = applied("", {"preview = true\nrules.no-such-rule.severity = \"off\""});
  EXPECT_TRUE(config.preview);
  EXPECT_EQ(config.rules.at("no-such-rule").severity, Severity::Off);
}

TEST(ConfigSettings, ListsAreReplacedTablesMergedAndTheLaterSettingWins) {
  const std::string file =
      "select = [\"a\", \"b\"]\n"
      "[[overrides]]\nfiles = [\"x/**\"]\n[[overrides]]\nfiles = [\"y/**\"]\n"
      "[rules.file-size-guard]\nignores = [\"gen/**\"]\nmax = 900\n";
  struct Case {
    std::string name;
    std::vector<std::string> settings;
    std::string fragment;  // a piece of the resulting canonical text
  };
  const std::vector<Case> cases = {
      {"a list is replaced, not extended", {"select = [\"c\"]"}, "select: [\"c\"], extend_select: []"},
      {"a list of tables is replaced whole",
       {"overrides = [{ files = [\"z\"] }]"},
       "overrides: [Override { files: [\"z\"], ignore: [], severity: {} }] }"},
      {"a nested setting keeps the other keys of the rule",
       {"rules.file-size-guard.severity = \"warning\""},
       "\"file-size-guard\": RuleConfig { severity: Some(Warning), enabled: None, ignores: Some([\"gen/**\"]), "
       "extend_ignores: [], options: {\"max\": Integer(900)} }"},
      {"an inline table for the rule merges the same way",
       {"rules = { file-size-guard = { severity = \"info\", max = 1000 } }"},
       "\"file-size-guard\": RuleConfig { severity: Some(Info), enabled: None, ignores: Some([\"gen/**\"]), "
       "extend_ignores: [], options: {\"max\": Integer(1000)} }"},
      {"a new rule joins the table",
       {"rules.other.enabled = false"},
       "\"other\": RuleConfig { severity: None, enabled: Some(false)"},
      {"the later setting of a key wins", {"select = [\"first\"]", "select = [\"second\"]"}, "select: [\"second\"]"},
      {"settings of different keys add up",
       {"preview = true", "select = []"},
       "select: [], extend_select: [], ignore: [], preview: true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = debug_config(applied(file, c.settings));
    EXPECT_NE(text.find(c.fragment), std::string::npos) << text;
  }
}

TEST(ConfigSettings, SettingsOverTheDefaultsKeepTheOtherDefaults) {
  // No file was found here: the configuration holds the defaults, but the table is empty and there
  // is no file path.
  const LoadedConfig defaults{default_config(), "/project", {}, std::nullopt};
  const auto result = apply_config_settings(defaults, std::vector<TomlTable>{setting("extend-select = [\"ZV002\"]")});
  ASSERT_TRUE(result.has_value()) << result.error().display();
  EXPECT_EQ(result->config.select, std::vector<std::string>{"default"});
  EXPECT_EQ(result->config.extend_select, std::vector<std::string>{"ZV002"});
  EXPECT_EQ(result->config.rule_dirs, default_rule_dirs());
  EXPECT_EQ(result->root, std::filesystem::path("/project"));
  EXPECT_FALSE(result->file.has_value());
  // Only the setting is in the merged table. The defaults are not written into it; they come back
  // when the table is read, which is why `select` still holds `default`.
  ASSERT_EQ(result->table.entries.size(), 1u);
}

TEST(ConfigSettings, WithoutSettingsTheTableIsNotReadAgain) {
  // a table that would not read shows that nothing reads it when no setting is given
  LoadedConfig loaded = loaded_from("preview = true\n");
  // Makes table and configuration disagree on purpose. The table is copied out before the
  // temporary parse result is destroyed at the end of the statement.
  loaded.table = *platform::toml::parse_toml("bogus = 1\n")->as_table();
  const auto result = apply_config_settings(loaded, {});
  ASSERT_TRUE(result.has_value());
  // `preview` is absent from the replaced table, so it can only come from the configuration that
  // was passed in.
  EXPECT_TRUE(result->config.preview);
}

TEST(ConfigSettings, AMergedTableThatDoesNotReadFailsAtTheOption) {
  // settings are checked alone when the command line is parsed; a table that skipped that
  // check is still refused after the merge, with the key path and without positions
  const TomlTable unchecked = *platform::toml::parse_toml("[rules.a]\nenabled = 1\n")->as_table();
  // The file reads well alone, so the refusal can only come from the value that the merge brought
  // in.
  const auto result = apply_config_settings(loaded_from("preview = true\n"), std::vector<TomlTable>{unchecked});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().display(),
            "--config: invalid type: integer `1`, expected a boolean\nat key `rules.a.enabled`");
}

TEST(ConfigSettings, MergeKeepsPlacesAndMergesAtAnyDepth) {
  TomlTable destination =
      *platform::toml::parse_toml("a = 1\nb = { c = { d = 1, e = 2 }, f = [1] }\ng = 3\n")->as_table();
  const TomlTable incoming =
      *platform::toml::parse_toml("a = [\"x\"]\nb.c.e = 5\nb.c.h = 6\nb.f = { t = 1 }\nnew = true\ng.x = 1\n")
           ->as_table();
  // Two tables under the same key are merged key by key; any other pairing replaces the old value
  // where it stands, and new keys go to the end. Here `b.c` keeps `d` = 1, changes `e` from 2 to 5
  // and gains `h`, while `a`, `b.f` and `g` change their kind.
  merge_setting_table(destination, incoming);
  // Lists the keys in stored order, which a lookup by name would not reveal.
  const auto keys = [](const TomlTable& table) {
    std::vector<std::string> out;
    for (const auto& entry : table.entries) out.push_back(entry.key);
    return out;
  };
  // `new` comes last although the incoming table has it before `g`: `g` already had a place and
  // keeps it.
  EXPECT_EQ(keys(destination), (std::vector<std::string>{"a", "b", "g", "new"}));
  EXPECT_NE(destination.find("a")->as_array(), nullptr);  // replaced in its place
  const TomlTable& b = *destination.find("b")->as_table();
  EXPECT_EQ(keys(b), (std::vector<std::string>{"c", "f"}));
  const TomlTable& c = *b.find("c")->as_table();
  EXPECT_EQ(keys(c), (std::vector<std::string>{"d", "e", "h"}));
  EXPECT_EQ(*c.find("d")->as_integer(), 1);
  EXPECT_EQ(*c.find("e")->as_integer(), 5);
  EXPECT_NE(b.find("f")->as_table(), nullptr);            // an array replaced by a table
  EXPECT_NE(destination.find("g")->as_table(), nullptr);  // an integer replaced by a table
}

}  // namespace

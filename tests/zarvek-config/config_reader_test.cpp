// The configuration reader: refusals with key paths, duplicates in merged tables, defaults, options, canonical text.
#include "zarvek-config/config_reader.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/toml/parse.hpp"
#include "zarvek-config/config_debug.hpp"
#include "zarvek-config/config_parse.hpp"

namespace {

using namespace zarvek_config;
using platform::toml::parse_toml;
using platform::toml::TomlTable;
using platform::toml::TomlValue;

// Tail of the message for an unknown top-level key. The tests compare whole messages, so the
// order, the commas and the backticks all count: a key added to the reader needs its entry here,
// at the place where the reader lists it.
const std::string kConfigKeyList =
    "one of `select`, `extend-select`, `ignore`, `preview`, `languages`, `extend-exclude`, `extend-include`, "
    "`code-dirs`, `rule-dirs`, `external`, `compat-norvel-ignore`, `catalogs`, `replace`, `rules`, `overrides`";

// Text of a configuration in which no key is given. Three values carry the most: `select` holds
// `default` instead of being empty, `rule_dirs` already has one directory, and `code_dirs` prints
// `None`, which keeps it apart from an empty map.
const std::string kDefaultText =
    "Config { select: [\"default\"], extend_select: [], ignore: [], preview: false, languages: [], extend_exclude: [], "
    "extend_include: [], code_dirs: None, rule_dirs: [\".zarvek/rules\"], external: [], compat_norvel_ignore: false, "
    "catalogs: {}, replace: {}, rules: {}, overrides: [] }";

// Joins parsing and reading, so that both failures reach the caller as the same error type. A
// parse failure is also recorded as a test failure, because the texts passed here are meant to be
// valid TOML; a refusal by the reader is only returned, since the refusal tests expect it.
std::expected<Config, platform::ReadError> read_text(const std::string& text) {
  auto root = parse_toml(text);
  if (!root) {
    ADD_FAILURE() << text << ": " << root.error().display();
    // ADD_FAILURE records and carries on, so this return is what keeps the dereference below from
    // touching a result that holds no document.
    return std::unexpected(root.error());
  }
  return read_config_document(*root);
}

// A refused text gives an empty string plus a recorded failure. The record matters for tests that
// expect two texts to differ: an empty string differs from any rendered configuration, so the
// comparison alone would pass.
std::string debug_of(const std::string& text) {
  const auto config = read_text(text);
  if (!config) {
    ADD_FAILURE() << text << ": " << config.error().display();
    return "";
  }
  return debug_config(*config);
}

// One refused document, with the exact message and key path it must give. An unknown or missing
// key is located at the table concerned, so `path` is empty at the top level and `overrides[0]`
// inside the first override. A value of the wrong kind is located at its own key or element, as in
// `select[1]`.
struct Refusal {
  std::string text;
  std::string message;
  std::string path;
};

TEST(ConfigReader, RefusalsNameTheFirstProblemAndItsKeyPath) {
  // The last rows hold the same two mistakes in both orders: with `preview = 1` first the error is
  // at `preview`, with `select = 2` first it is at `select`. A reader that looked its fields up
  // one by one in a fixed order would fail one of the two. Indexes in paths count from zero, so
  // the second override without `files` is `overrides[1]`.
  const std::vector<Refusal> cases = {
      // unknown keys, with the expected-key list of their record
      {"extend_select = []\n", "unknown field `extend_select`, expected " + kConfigKeyList, ""},
      {"Select = []\n", "unknown field `Select`, expected " + kConfigKeyList, ""},
      {"[tool.zarvek]\n", "unknown field `tool`, expected " + kConfigKeyList, ""},
      {"[[overrides]]\nfiles = []\nglobs = []\n",
       "unknown field `globs`, expected one of `files`, `ignore`, `severity`", "overrides[0]"},
      {"[catalogs.team]\npath = \"a\"\nfolder = \"b\"\n", "unknown field `folder`, expected `path`", "catalogs.team"},
      // required keys
      {"[[overrides]]\nignore = [\"x\"]\n", "missing field `files`", "overrides[0]"},
      {"[[overrides]]\nfiles = []\n[[overrides]]\n", "missing field `files`", "overrides[1]"},
      {"[catalogs.team]\n", "missing field `path`", "catalogs.team"},
      // severity names
      {"[rules.a]\nseverity = \"Error\"\n",
       "unknown variant `Error`, expected one of `error`, `warning`, `info`, `off`", "rules.a.severity"},
      {"[rules.a]\nseverity = \"warn\"\n", "unknown variant `warn`, expected one of `error`, `warning`, `info`, `off`",
       "rules.a.severity"},
      {"[rules.a]\nseverity = \" error\"\n",
       "unknown variant ` error`, expected one of `error`, `warning`, `info`, `off`", "rules.a.severity"},
      {"[[overrides]]\nfiles = [\"a\"]\nseverity = { x = \"fatal\" }\n",
       "unknown variant `fatal`, expected one of `error`, `warning`, `info`, `off`", "overrides[0].severity.x"},
      {"[rules.a]\nseverity = 2\n", "invalid type: integer `2`, expected a string", "rules.a.severity"},
      // value kinds
      {"select = \"default\"\n", "invalid type: string \"default\", expected a sequence", "select"},
      {"select = [\"a\", 1]\n", "invalid type: integer `1`, expected a string", "select[1]"},
      {"extend-include = {}\n", "invalid type: map, expected a sequence", "extend-include"},
      {"preview = \"yes\"\n", "invalid type: string \"yes\", expected a boolean", "preview"},
      {"compat-norvel-ignore = 1\n", "invalid type: integer `1`, expected a boolean", "compat-norvel-ignore"},
      {"code-dirs = []\n", "invalid type: sequence, expected a map", "code-dirs"},
      {"code-dirs = { python = \"src\" }\n", "invalid type: string \"src\", expected a sequence", "code-dirs.python"},
      {"catalogs = { team = \"lint\" }\n", "invalid type: string \"lint\", expected struct CatalogSource",
       "catalogs.team"},
      {"catalogs = { team = { path = 1 } }\n", "invalid type: integer `1`, expected a string", "catalogs.team.path"},
      {"replace = { a = true }\n", "invalid type: boolean `true`, expected a string", "replace.a"},
      {"rules = { a = 1.5 }\n", "invalid type: floating point `1.5`, expected struct RuleConfig", "rules.a"},
      {"[rules.a]\nenabled = \"no\"\n", "invalid type: string \"no\", expected a boolean", "rules.a.enabled"},
      {"[rules.a]\nignores = \"x\"\n", "invalid type: string \"x\", expected a sequence", "rules.a.ignores"},
      {"[rules.a]\nextend-ignores = [1]\n", "invalid type: integer `1`, expected a string",
       "rules.a.extend-ignores[0]"},
      {"overrides = { files = [] }\n", "invalid type: map, expected a sequence", "overrides"},
      {"overrides = [1]\n", "invalid type: integer `1`, expected struct Override", "overrides[0]"},
      {"overrides = [{ files = [], severity = [] }]\n", "invalid type: sequence, expected a map",
       "overrides[0].severity"},
      // the first problem in document order decides
      {"preview = 1\nselect = 2\n", "invalid type: integer `1`, expected a boolean", "preview"},
      {"select = 2\npreview = 1\n", "invalid type: integer `2`, expected a sequence", "select"},
      {"bogus = 1\nselect = 2\n", "unknown field `bogus`, expected " + kConfigKeyList, ""},
  };
  for (const auto& c : cases) {
    const auto config = read_text(c.text);
    // Stops the test when a text is accepted, because the error of a result that holds a value
    // must not be read. The rows after it are then not run.
    ASSERT_FALSE(config.has_value()) << c.text;
    EXPECT_EQ(config.error().message, c.message) << c.text;
    EXPECT_EQ(config.error().path, c.path) << c.text;
  }
}

// Repeats a key at three depths: the top table, a rule's table and an override entry. The path of
// a repeated key ends in the key itself, as in `overrides[0].files`, whereas an unknown key is
// located at the table around it.
TEST(ConfigReader, AFieldGivenTwiceInATableBuiltInMemoryIsRefused) {
  // a document cannot repeat a key (the TOML parser refuses it), a merged table can
  const auto table_of = [](std::string_view text) { return *parse_toml(text)->as_table(); };
  // Appends a copy of the last entry, so key and value are both the same: a repeat is refused even
  // when the two values agree. `table_of` returns by value, which lets the table outlive the
  // temporary parse result it comes from.
  const auto twice = [&](std::string_view text) {
    TomlTable table = table_of(text);
    table.entries.push_back(table.entries.back());
    return table;
  };
  const auto top = read_config_table(twice("select = []\n"));
  ASSERT_FALSE(top.has_value());
  EXPECT_EQ(top.error().message, "duplicate field `select`");

  TomlTable rules = table_of("rules = { a = { severity = \"off\" } }\n");
  // Walks from `rules` to `a` and binds a reference, not a copy, so that the second `severity`
  // lands inside the table that is read below.
  auto& rule = *rules.entries[0].value.as_table()->entries[0].value.as_table();
  rule.entries.push_back(rule.entries.back());
  const auto nested = read_config_table(rules);
  ASSERT_FALSE(nested.has_value());
  EXPECT_EQ(nested.error().message, "duplicate field `severity`");
  EXPECT_EQ(nested.error().path, "rules.a.severity");

  TomlTable overrides = table_of("overrides = [{ files = [] }]\n");
  // The same walk through an array: the value of `overrides`, then its element 0 as a table. The
  // reference again makes the change visible in `overrides`.
  auto& entry = *(*overrides.entries[0].value.as_array())[0].as_table();
  entry.entries.push_back(entry.entries.back());
  const auto in_override = read_config_table(overrides);
  ASSERT_FALSE(in_override.has_value());
  EXPECT_EQ(in_override.error().message, "duplicate field `files`");
  EXPECT_EQ(in_override.error().path, "overrides[0].files");

  // the document's own refusal of a repeated key
  const auto document = parse_config_toml("preview = true\npreview = false\n");
  ASSERT_FALSE(document.has_value());
  // Only a part of the message is matched, so the rest of the parser's wording may change without
  // breaking this test.
  EXPECT_NE(document.error().issues[0].message.find("duplicate key"), std::string::npos);
}

// The two key maps treat an unknown key differently. The top-level one returns an error that lists
// the accepted keys; the one for rule tables has no error and answers `Option` for whatever it
// does not know, including the empty key. Both match the exact spelling, so `Severity` is an
// option and not the severity.
TEST(ConfigReader, KeyMaps) {
  EXPECT_EQ(*config_field_of_key("select"), ConfigField::Select);
  EXPECT_EQ(*config_field_of_key("overrides"), ConfigField::Overrides);
  EXPECT_EQ(*config_field_of_key("compat-norvel-ignore"), ConfigField::CompatNorvelIgnore);
  EXPECT_EQ(config_field_of_key("extend_select").error().message,
            "unknown field `extend_select`, expected " + kConfigKeyList);
  EXPECT_EQ(rule_config_field_of_key("severity"), RuleConfigField::Severity);
  EXPECT_EQ(rule_config_field_of_key("extend-ignores"), RuleConfigField::ExtendIgnores);
  EXPECT_EQ(rule_config_field_of_key("severty"), RuleConfigField::Option);
  EXPECT_EQ(rule_config_field_of_key(""), RuleConfigField::Option);
  EXPECT_EQ(rule_config_field_of_key("Severity"), RuleConfigField::Option);
}

TEST(ConfigReader, AnEmptyDocumentAndAnEmptyToolTableAreTheDefaults) {
  EXPECT_EQ(debug_config(default_config()), kDefaultText);
  EXPECT_EQ(debug_of(""), kDefaultText);
  EXPECT_EQ(debug_of("# only a comment\n"), kDefaultText);
  // The result has two layers, and both are asserted before the double dereference. A bare
  // `[tool.zarvek]` header must fill the inner layer and read as the defaults, not count as a
  // missing table.
  const auto tool = parse_pyproject_tool("[project]\nname = \"x\"\n[tool.zarvek]\n");
  ASSERT_TRUE(tool.has_value());
  ASSERT_TRUE(tool->has_value());
  EXPECT_EQ(debug_config(**tool), kDefaultText);
}

// An empty value given by the user must survive reading. `select = []` really selects nothing
// instead of falling back to `default`, and the optional fields hold an empty list or map when the
// key is written and no value when it is not.
TEST(ConfigReader, AbsentIsKeptApartFromEmpty) {
  const Config empty_select = *read_text("select = []\n");
  EXPECT_TRUE(empty_select.select.empty());
  EXPECT_EQ(default_config().select, std::vector<std::string>{"default"});

  const Config empty_dirs = *read_text("code-dirs = {}\n");
  ASSERT_TRUE(empty_dirs.code_dirs.has_value());
  EXPECT_TRUE(empty_dirs.code_dirs->empty());
  EXPECT_FALSE(default_config().code_dirs.has_value());

  const Config rules = *read_text("[rules.a]\nignores = []\n[rules.b]\nseverity = \"off\"\n");
  ASSERT_TRUE(rules.rules.at("a").ignores.has_value());
  EXPECT_TRUE(rules.rules.at("a").ignores->empty());
  EXPECT_FALSE(rules.rules.at("b").ignores.has_value());
  EXPECT_EQ(rules.rules.at("b").severity, Severity::Off);
  EXPECT_FALSE(rules.rules.at("b").enabled.has_value());
}

// A misspelt key such as `severty` is no error at this stage: it is stored among the options and
// `severity` stays unset. Reporting it is left to validation, which knows the options of each
// rule.
TEST(ConfigReader, RuleTablesKeepEveryOtherKeyAsAnOption) {
  const Config config =
      *read_text("[rules.file-size-guard]\nmax = 500\nseverty = \"off\"\nlayout = { z = 1, a = 2 }\n\"\" = 0\n");
  const RuleConfig& rule = config.rules.at("file-size-guard");
  EXPECT_FALSE(rule.severity.has_value());
  // The four are `max`, `severty`, `layout` and the key that is the empty string.
  ASSERT_EQ(rule.options.size(), 4u);
  EXPECT_EQ(*rule.options.at("max").as_integer(), 500);
  EXPECT_EQ(*rule.options.at("severty").as_string(), "off");
  EXPECT_TRUE(rule.options.contains(""));
  const auto& layout = rule.options.at("layout").as_table()->entries;
  ASSERT_EQ(layout.size(), 2u);
  EXPECT_EQ(layout[0].key, "z");  // file order, not key order
  EXPECT_EQ(layout[1].key, "a");
}

// The macro must expand to a string literal, as it is joined with the file name at compile time.
// If the file cannot be opened, the stream stays empty and the comparison fails showing the
// default text, which points to the path and not to the reader.
TEST(ConfigReader, EveryKeyReadsIntoItsFieldAndTheCanonicalText) {
  std::ifstream file(ZARVEK_TEST_DATA "/every_key.toml");
  std::stringstream text;
  text << file.rdbuf();
  // Maps print in byte order of their keys, so `ZV001` comes before `file-size-guard`, upper case
  // sorting first. A table held as an option value keeps file order instead, hence `b` before `a`
  // in `layout`. `Some([])` and `None` show whether `ignores` was written.
  EXPECT_EQ(debug_of(text.str()),
            "Config { select: [\"default\", \"tag:size\"], extend_select: [\"ZV002\"], ignore: [\"legacy-rule\"], "
            "preview: true, languages: [\"python\", \"typescript\"], extend_exclude: [\"vendor/\"], "
            "extend_include: [\"!keep/\"], code_dirs: Some({\"js\": [], \"python\": [\"backend/app\"]}), "
            "rule_dirs: [\"lint/rules\", \".zarvek/rules\"], external: [\"E*\", \"ruff/*\"], "
            "compat_norvel_ignore: true, catalogs: {\"team\": CatalogSource { path: \"lint/team\" }}, "
            "replace: {\"old-rule\": \"new-rule\"}, rules: {"
            "\"ZV001\": RuleConfig { severity: None, enabled: Some(false), ignores: Some([]), "
            "extend_ignores: [\"gen/**\"], options: {"
            "\"flags\": Array([Boolean(true), String(\"x\")]), \"ratio\": Float(0.25), \"severty\": String(\"off\"), "
            "\"when\": Datetime(Datetime { date: Some(Date { year: 1979, month: 5, day: 27 }), "
            "time: Some(Time { hour: 7, minute: 32, second: 0, nanosecond: 500000000 }), offset: Some(-420) })} }, "
            "\"file-size-guard\": RuleConfig { severity: Some(Warning), enabled: None, ignores: None, "
            "extend_ignores: [], options: {\"layout\": Table({\"b\": Integer(1), \"a\": String(\"two\")}), "
            "\"max\": Integer(900)} }}, "
            "overrides: [Override { files: [\"tests/**\"], ignore: [\"ZVSTRUC\"], "
            "severity: {\"ZV001\": Info, \"file-size-guard\": Off} }, "
            "Override { files: [\"docs/*.md\"], ignore: [], severity: {} }] }");
}

TEST(ConfigReader, TheCanonicalTextFollowsTheRecordNotTheKeyOrder) {
  const std::string tables = "[rules.a]\nenabled = true\n[rules.x]\nwarn = 2\nmax = 1\n";
  const std::string reordered = "preview = true\n[rules.x]\nmax = 1\nwarn = 2\n[rules.a]\nenabled = true\n";
  // `preview` stands before the table headers in both texts, because a bare key after `[rules.x]`
  // would belong to that rule. Rules and options are then swapped without changing the text.
  EXPECT_EQ(debug_of("preview = true\n" + tables), debug_of(reordered));
  // The counterpart: without `preview` in one of them the texts must differ, so a rendering that
  // ignored its input could not pass.
  EXPECT_NE(debug_of(tables), debug_of(reordered));
  // the items of an array keep their order
  EXPECT_NE(debug_of("select = [\"a\", \"b\"]\n"), debug_of("select = [\"b\", \"a\"]\n"));
  // texts are quoted and escaped so that no value imitates a separator
  EXPECT_NE(debug_of("select = [\"a\", \"b\"]\n"), debug_of("select = [\"a\\\", \\\"b\"]\n"));
  EXPECT_NE(debug_of("select = [\"q\\\"b\\\\s\\n\\u0001\"]\n").find("select: [\"q\\\"b\\\\s\\n\\u{1}\"]"),
            std::string::npos);
}

}  // namespace

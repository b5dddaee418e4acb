// Configuration errors: issue and error displays, debug texts, TOML reading errors with their place.
#include "zarvek-config/config_error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/chained_error.hpp"
#include "platform/toml/parse.hpp"
#include "support/test_catalog.hpp"
#include "zarvek-config/config_parse.hpp"
#include "zarvek-config/config_settings.hpp"
#include "zarvek-config/resolved_rules.hpp"
#include "zarvek-config/toml_error_text.hpp"

namespace {

using namespace zarvek_config;
using platform::ReadError;
using platform::SourcePosition;

TEST(ConfigError, IssueDisplayLeavesOutWhatIsAbsent) {
  struct Case {
    ConfigIssue issue;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {{std::nullopt, "", "the message"}, {"the message"}},
      {{std::filesystem::path("a/zarvek.toml"), "", "the message"}, {"a/zarvek.toml: the message"}},
      {{std::nullopt, "--config", "the message"}, {"--config: the message"}},
      {{std::filesystem::path("z.toml"), "rules.x", "m"}, {"z.toml: rules.x: m"}},
      {{std::filesystem::path("bad\xFF/zarvek.toml"), "", "m"}, {"bad\xEF\xBF\xBD/zarvek.toml: m"}},
  };
  for (const auto& c : cases) EXPECT_EQ(config_issue_lines(c.issue), c.lines);
}

TEST(ConfigError, ErrorDisplayIsOneIssuePerLine) {
  const ConfigError three{
      {{std::nullopt, "select[0]", "one"}, {std::nullopt, "", "two"}, {std::nullopt, "x", "three"}}};
  EXPECT_EQ(three.display(), "select[0]: one\ntwo\nx: three");
  // an excerpt stands on lines of its own below its issue's line
  const ConfigError excerpted{{{std::nullopt, "", "first line", {"  |", "1 | x"}}, {std::nullopt, "k", "last"}}};
  EXPECT_EQ(excerpted.display_lines(), (std::vector<std::string>{"first line", "  |", "1 | x", "k: last"}));
  EXPECT_EQ(excerpted.display(), "first line\n  |\n1 | x\nk: last");
  EXPECT_EQ(platform::chain(excerpted).wrap("cannot load").display_lines(),
            (std::vector<std::string>{"cannot load: first line", "  |", "1 | x", "k: last"}));
  EXPECT_EQ(ConfigError{}.display_lines(), std::vector<std::string>{});
  EXPECT_EQ(ConfigError{}.display(), "");
  // above this package the error is the innermost of a chain, with nothing added
  EXPECT_EQ(platform::chain(three).display(), "select[0]: one\ntwo\nx: three");
  EXPECT_EQ(platform::chain(three).wrap("cannot load").display(), "cannot load: select[0]: one\ntwo\nx: three");
}

TEST(ConfigError, DebugTextsNameEveryFieldQuoted) {
  const ConfigIssue with_file_issue{std::filesystem::path("a/zarvek.toml"), "rules.\"x\"", "line one\nline two"};
  EXPECT_EQ(with_file_issue.debug(),
            "ConfigIssue { file: Some(\"a/zarvek.toml\"), location: \"rules.\\\"x\\\"\", "
            "message: \"line one\\nline two\", excerpt: [] }");
  const ConfigError error{{with_file_issue, {std::nullopt, "--config", "m", {"  |"}}}};
  EXPECT_EQ(error.debug(), "ConfigError { issues: [" + with_file_issue.debug() +
                               ", ConfigIssue { file: None, location: \"--config\", message: \"m\", "
                               "excerpt: [\"  |\"] }] }");
  EXPECT_EQ(ConfigError{}.debug(), "ConfigError { issues: [] }");
}

TEST(ConfigError, OneIssueConstructors) {
  EXPECT_EQ(config_error_at("--select", "bad"), (ConfigError{{{std::nullopt, "--select", "bad"}}}));
  // trailing white space of the reader's text goes, Unicode white space included
  const ConfigError from_toml =
      config_error_from_toml(ReadError{"reader text\n \t\xE3\x80\x80\n", "", std::nullopt}, {});
  EXPECT_EQ(from_toml, (ConfigError{{{std::nullopt, "", "reader text"}}}));
  EXPECT_EQ(with_file(from_toml, "p/zarvek.toml").issues[0].file, std::filesystem::path("p/zarvek.toml"));
  const ConfigError folder{{{std::filesystem::path("dir"), "", "m"}}};
  EXPECT_EQ(with_file(folder, "other").issues[0].file, std::filesystem::path("dir"));
}

TEST(ConfigError, TomlReaderTextShowsThePlaceOfTheProblem) {
  const std::string source = "select = []\n[rules.a]\n\tenabled = \"no\"\n";
  const ReadError in_document{"invalid type: string \"no\", expected a boolean", "rules.a.enabled",
                              SourcePosition{3, 12}};
  using Lines = std::vector<std::string>;
  EXPECT_EQ(toml_error_text(in_document, source),
            (Lines{"line 3, column 12 (at `rules.a.enabled`): invalid type: string \"no\", expected a boolean", "  |",
                   "3 | \tenabled = \"no\"", "  | \t          ^"}));
  // a table built in memory has no positions: the key path stands on a line of its own
  EXPECT_EQ(toml_error_text(in_document, std::nullopt),
            (Lines{"invalid type: string \"no\", expected a boolean", "at key `rules.a.enabled`"}));
  EXPECT_EQ(toml_error_text(ReadError{"unknown field `x`", "", std::nullopt}, std::nullopt),
            Lines{"unknown field `x`"});
}

TEST(ConfigError, DocumentErrorsStateLineAndColumnWithAnExcerpt) {
  // characters, not bytes, line the caret up
  const auto refused = parse_config_toml("# é\nselect = [\"é\", 1]\n");
  ASSERT_FALSE(refused.has_value());
  ASSERT_EQ(refused.error().issues.size(), 1u);
  EXPECT_FALSE(refused.error().issues[0].file.has_value());
  EXPECT_EQ(refused.error().display(),
            "line 2, column 16 (at `select[1]`): invalid type: integer `1`, expected a string\n"
            "  |\n"
            "2 | select = [\"é\", 1]\n"
            "  |                ^");
  const auto syntax = parse_config_toml("preview = true\nselect = [\n");
  ASSERT_FALSE(syntax.has_value());
  EXPECT_EQ(syntax.error().issues[0].message.rfind("line 2, column ", 0), 0u) << syntax.error().display();
}

// A configuration found through a symbolic link may be any file of the work tree: the selector,
// rule-name and severity-key errors about its values name the file and the value's place, and
// none of its text, while an error about a value that a `--config` setting put there (added, or
// in place of the file's) keeps its text, the user's own.
TEST(ConfigError, ErrorsOfALinkedFileShowTheirPlaceAlone) {
  const std::string text =
      "select = [\"SECRET-sel\"]\n"
      "ignore = [\"SECRET-replaced\"]\n"
      "[rules.\"SECRET-rule\"]\n"
      "enabled = true\n"
      "[[overrides]]\n"
      "files = [\"*.py\"]\n"
      "severity = { \"SECRET-sev\" = \"error\" }\n";
  auto document = read_zarvek_toml_text(text);
  ASSERT_TRUE(document.has_value()) << document.error().display();
  LoadedConfig loaded{document->config, "root", document->table, std::filesystem::path("root/zarvek.toml"), true};
  const platform::toml::TomlTable file_table = loaded.table;
  std::vector<platform::toml::TomlTable> settings;
  for (const std::string setting : {"extend-select = [\"arg-added\"]", "ignore = [\"arg-replacing\"]"}) {
    auto table = parse_config_setting(setting);
    ASSERT_TRUE(table.has_value()) << table.error().display();
    settings.push_back(std::move(*table));
  }
  auto merged = apply_config_settings(std::move(loaded), settings);
  ASSERT_TRUE(merged.has_value()) << merged.error().display();
  auto resolved = resolve_rules(merged->config, config_tests::catalog());
  ASSERT_FALSE(resolved.has_value());
  const ConfigError placed =
      placed_in_linked_file(std::move(resolved.error()), "root/zarvek.toml", file_table, merged->table);
  const std::vector<std::string> shown = placed.display_lines();
  const std::string hidden = std::string(kLinkedConfigSentence);
  ASSERT_EQ(shown.size(), 5u) << placed.display();
  EXPECT_EQ(shown[0], "root/zarvek.toml: line 1, column 11: " + hidden);
  EXPECT_TRUE(shown[1].starts_with("extend-select[0]: ") && shown[1].find("arg-added") != std::string::npos)
      << shown[1];
  EXPECT_TRUE(shown[2].starts_with("ignore[0]: ") && shown[2].find("arg-replacing") != std::string::npos) << shown[2];
  EXPECT_EQ(shown[3], "root/zarvek.toml: line 3, column 8: " + hidden);
  EXPECT_EQ(shown[4], "root/zarvek.toml: line 7, column 14: " + hidden);
  EXPECT_EQ(placed.display().find("SECRET"), std::string::npos) << placed.display();
}

}  // namespace

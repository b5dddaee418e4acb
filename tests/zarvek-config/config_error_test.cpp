// Configuration errors: issue and error displays, debug texts, TOML reading errors with their place.
#include "zarvek-config/config_error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/chained_error.hpp"
#include "platform/toml/parse.hpp"
#include "zarvek-config/config_parse.hpp"
#include "zarvek-config/toml_error_text.hpp"

namespace {

using namespace zarvek_config;
using platform::ReadError;
using platform::SourcePosition;

TEST(ConfigError, IssueDisplayLeavesOutWhatIsAbsent) {
  struct Case {
    ConfigIssue issue;
    std::string display;
  };
  const std::vector<Case> cases = {
      {{std::nullopt, "", "the message"}, "the message"},
      {{std::filesystem::path("a/zarvek.toml"), "", "the message"}, "a/zarvek.toml: the message"},
      {{std::nullopt, "--config", "the message"}, "--config: the message"},
      {{std::filesystem::path("z.toml"), "rules.x", "m"}, "z.toml: rules.x: m"},
      {{std::filesystem::path("bad\xFF/zarvek.toml"), "", "m"}, "bad\xEF\xBF\xBD/zarvek.toml: m"},
  };
  for (const auto& c : cases) EXPECT_EQ(display_config_issue(c.issue), c.display);
}

TEST(ConfigError, ErrorDisplayIsOneIssuePerLine) {
  const ConfigError three{
      {{std::nullopt, "select[0]", "one"}, {std::nullopt, "", "two"}, {std::nullopt, "x", "three"}}};
  EXPECT_EQ(three.display(), "select[0]: one\ntwo\nx: three");
  const ConfigError multi_line{{{std::nullopt, "", "first line\nsecond line"}, {std::nullopt, "k", "last"}}};
  EXPECT_EQ(display_config_error(multi_line), "first line\nsecond line\nk: last");
  EXPECT_EQ(display_config_error(ConfigError{}), "");
  // above this package the error is the innermost of a chain, with nothing added
  EXPECT_EQ(platform::chain(three).display(), "select[0]: one\ntwo\nx: three");
  EXPECT_EQ(platform::chain(three).wrap("cannot load").display(), "cannot load: select[0]: one\ntwo\nx: three");
}

TEST(ConfigError, DebugTextsNameEveryFieldQuoted) {
  const ConfigIssue with_file_issue{std::filesystem::path("a/zarvek.toml"), "rules.\"x\"", "line one\nline two"};
  EXPECT_EQ(with_file_issue.debug(),
            "ConfigIssue { file: Some(\"a/zarvek.toml\"), location: \"rules.\\\"x\\\"\", "
            "message: \"line one\\nline two\" }");
  const ConfigError error{{with_file_issue, {std::nullopt, "--config", "m"}}};
  EXPECT_EQ(error.debug(), "ConfigError { issues: [" + with_file_issue.debug() +
                               ", ConfigIssue { file: None, location: \"--config\", message: \"m\" }] }");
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
  EXPECT_EQ(toml_error_text(in_document, source),
            "line 3, column 12 (at `rules.a.enabled`): invalid type: string \"no\", expected a boolean\n"
            "  |\n"
            "3 | \tenabled = \"no\"\n"
            "  | \t          ^");
  // a table built in memory has no positions: the key path stands on a line of its own
  EXPECT_EQ(toml_error_text(in_document, std::nullopt),
            "invalid type: string \"no\", expected a boolean\nat key `rules.a.enabled`");
  EXPECT_EQ(toml_error_text(ReadError{"unknown field `x`", "", std::nullopt}, std::nullopt), "unknown field `x`");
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

}  // namespace

// The value parsers of the command line: the closed sets, `--batch` and `--config`.
#include "zarvek-project/value_sets.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/temp_tree.hpp"

namespace {

using namespace zarvek_project;

// Each parser takes one raw command line text and gives either a value or a refusal with a reason,
// to which `--config` adds notes. The closed sets come first, with their names, help texts and
// defaults, then the number rules of `--batch`, then the choice between a setting and a file for
// `--config`. Reasons are compared as text, so changing a message means changing these tests too.
// Only the last test needs a tree and a working folder, because its answer depends on which files
// exist.
TEST(ValueSets, MembersAreFoundByTheirExactNames) {
  EXPECT_EQ(parse_output_format("json"), OutputFormat::Json);
  EXPECT_EQ(parse_scope_choice("project"), ScopeChoice::Project);
  EXPECT_EQ(parse_export_format("agents-md"), ExportFormat::AgentsMd);
  EXPECT_EQ(parse_new_rule_kind("norvel"), NewRuleKind::Norvel);
  EXPECT_EQ(parse_new_rule_runtime("command"), NewRuleRuntime::Command);
  EXPECT_EQ(parse_judge_choice("tolgo"), JudgeChoice::Tolgo);
  // Wrong case, a cut name, a trailing space, an empty text and a byte that is not UTF-8 all get
  // the same reason: nothing is trimmed, folded or completed. The `n` after `\xff` is no hex
  // digit, so the escape ends before it.
  for (const auto raw : {"JSON", "jso", "json ", "", "js\xffn"}) {
    const auto refused = parse_output_format(raw);
    ASSERT_FALSE(refused) << raw;
    EXPECT_EQ(refused.error().reason, "expected one of text, json, sarif, github");
  }
  EXPECT_EQ(parse_judge_choice("Tolgo").error().reason, "expected one of tolgo");
}

TEST(ValueSets, NamesAndHelpTextsInOrder) {
  EXPECT_EQ(name_of(NewRuleKind::Native), "native");
  EXPECT_EQ(new_rule_kind_names().size(), 5u);
  EXPECT_EQ(export_format_possible_value(ExportFormat::Json).help, "The whole catalog in one file, `catalog.json`");
  EXPECT_EQ(judge_choice_possible_value(JudgeChoice::Tolgo).name, "tolgo");
  // A value may have no help text, and it is then empty.
  EXPECT_TRUE(scope_choice_possible_values()[0].help.empty());
  // The defaults are given as text, in the form a user would type.
  EXPECT_EQ(default_output_format_text(), "text");
  EXPECT_EQ(default_scope_text(), "all");
  EXPECT_EQ(default_batch_text(), "256");
}

TEST(ValueSets, Batch) {
  struct Case {
    const char* raw;
    std::optional<std::size_t> value;
    const char* reason;
  };
  // 18446744073709551615 is 2^64 - 1, the largest 64-bit value, and one more is refused as too
  // large. A single leading plus is allowed, but a plus alone counts as an invalid digit, not as
  // an empty text. Zero is accepted here.
  const Case cases[] = {
      {"256", 256, ""},
      {"+5", 5, ""},
      {"0", 0, ""},
      {"18446744073709551615", 18446744073709551615u, ""},
      {"18446744073709551616", std::nullopt, "number too large to fit in target type"},
      {"", std::nullopt, "cannot parse integer from empty string"},
      {"+", std::nullopt, "invalid digit found in string"},
      {"-1", std::nullopt, "invalid digit found in string"},
      {"++1", std::nullopt, "invalid digit found in string"},
      {"5k", std::nullopt, "invalid digit found in string"},
      {" 5", std::nullopt, "invalid digit found in string"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.raw);
    const auto parsed = parse_batch(test.raw);
    if (test.value) {
      EXPECT_EQ(parsed, *test.value);
    } else {
      // The assertion ends the test when the text is wrongly accepted, because there is then no
      // error to read.
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error().reason, test.reason);
    }
  }
}

// The lines below the refusal: a blank line, then the tip.
const std::vector<std::string> kTipLines = {"",
                                            "  tip: a `--config` flag must either be the path to a `.toml` "
                                            "configuration file or a TOML `key = value` "
                                            "pair that overrides one setting"};

TEST(ValueSets, ConfigArg) {
  using zarvek_config::ConfigArg;
  const test_support::TempTree tree;
  tree.folder("folder");
  tree.file("zarvek.toml", "select = [\"default\"]\n");
  // This file makes the text ambiguous, which the shadowed case below relies on.
  tree.file("preview = true", "");  // a file whose name is also a valid setting
  const auto path = [&](const char* name) { return (tree.root() / name).string(); };

  using zarvek_config::ConfigArg;
  const auto setting = parse_config_arg("rules.file-size-guard.max = 900");
  ASSERT_TRUE(setting);
  EXPECT_TRUE(std::holds_alternative<ConfigArg::Setting>(setting->value));

  const auto file = parse_config_arg(path("zarvek.toml"));
  ASSERT_TRUE(file);
  // The path is kept exactly as it was given.
  EXPECT_EQ(std::get<ConfigArg::File>(file->value).path, path("zarvek.toml"));

  tree.link("linked.toml", "zarvek.toml");
  tree.link("linked-folder", "folder");
  const auto linked = parse_config_arg(path("linked.toml"));
  ASSERT_TRUE(linked);
  // A link to a file counts as a file, while linked-folder is refused below because its target is
  // a folder.
  EXPECT_TRUE(std::holds_alternative<ConfigArg::File>(linked->value));

  // a text that parses as a setting is one, even when a file of that name exists
  test_support::WorkingFolder here(tree.root());
  // The tree is now the working folder, so this bare text does name an existing file. Without that
  // step, only the setting could match and the case would prove nothing.
  const auto shadowed = parse_config_arg("preview = true");
  ASSERT_TRUE(shadowed);
  EXPECT_TRUE(std::holds_alternative<ConfigArg::Setting>(shadowed->value));

  // The refusal quotes the raw text, so the empty argument shows up as an empty pair of
  // backquotes.
  for (const std::string& raw : {path("folder"), path("missing.toml"), path("linked-folder"), std::string()}) {
    SCOPED_TRACE(raw);
    const auto refused = parse_config_arg(raw);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, ValueRefusal::Kind::InvalidValue);
    EXPECT_EQ(refused.error().reason, "`" + raw + "` is not a file that exists nor a `key = value` setting");
    EXPECT_EQ(refused.error().notes, kTipLines);
  }
  // the setting's problem, its excerpt below it, then the tip
  const auto unread = parse_config_arg("preview =");
  ASSERT_FALSE(unread);
  EXPECT_TRUE(unread.error().reason.starts_with("--config: line 1, column ")) << unread.error().reason;
  const std::vector<std::string>& notes = unread.error().notes;
  // Three lines of excerpt and the two of the tip make five. The size is asserted first because
  // the checks below index into the list and step back from its end.
  ASSERT_EQ(notes.size(), 5u);
  EXPECT_EQ(notes[1], "1 | preview =");
  EXPECT_EQ(std::vector<std::string>(notes.end() - 2, notes.end()), kTipLines);

  // Bytes that are not UTF-8 get a kind of their own, apart from the InvalidValue of the texts
  // above.
  EXPECT_EQ(parse_config_arg("\xff").error().kind, ValueRefusal::Kind::InvalidUtf8);
}

}  // namespace

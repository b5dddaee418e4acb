// parse_cli: command lines that the parser accepts, and the records they give, field by field.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/text/lines.hpp"
#include "zarvek-cli/command_tree.hpp"
#include "zarvek-project/version.hpp"

namespace {

using namespace zarvek_cli;

// One row of the table. `args` goes through `parsed`, and `check` then gets the resulting Cli to
// compare its fields. `check` is a std::function so that a row can bring its own lambda, and
// `name` is put in the trace, which tells the rows apart when an expectation fails.
struct AcceptedCase {
  const char* name;
  std::vector<std::string> args;  // after the program's name
  std::function<void(const Cli&)> check;
};

// Puts a program path in front, since parse_cli takes the first element as the program's name and
// not as an argument. A refusal is recorded with ADD_FAILURE because the ASSERT macros cannot be
// used in a function that returns a value. The Cli returned after a failure is a default one, so
// callers have to look at the failure state before they read it.
Cli parsed(const std::vector<std::string>& args) {
  std::vector<std::string> all{"/usr/bin/zarvek"};
  all.insert(all.end(), args.begin(), args.end());
  auto outcome = parse_cli(all);
  if (auto* usage = std::get_if<platform::cli::UsageError>(&outcome)) {
    ADD_FAILURE() << "usage error: " << usage->message;
    return {};
  }
  if (auto* answer = std::get_if<platform::cli::ParserAnswer>(&outcome)) {
    ADD_FAILURE() << "parser answered: " << platform::joined_lines(answer->lines);
    return {};
  }
  // The two other outcomes have returned above, so the get finds a Cli. A new alternative in the
  // outcome needs its own branch, or this throws std::bad_variant_access.
  return std::get<Cli>(outcome);
}

// The reference points into `cli`, which must outlive it. If another command was parsed, std::get
// throws, and that ends the whole test, not just the row.
const zarvek_lint::LintArgs& lint(const Cli& cli) { return std::get<zarvek_lint::LintArgs>(cli.command.args); }
const RulesArgs& rules(const Cli& cli) { return std::get<RulesArgs>(cli.command.args); }
// Goes down two levels: first to the RulesArgs, then to the subcommand's own arguments. `value()`
// throws when `rules` was given without a subcommand, so the row for bare `rules` reads `command`
// directly.
template <typename Args>
const Args& rules_sub(const Cli& cli) {
  return std::get<Args>(rules(cli).command.value().args);
}

using Strings = std::vector<std::string>;

const std::vector<AcceptedCase> kCases = {
    {"lint with nothing has every default",
     {"lint"},
     [](const Cli& cli) {
       const auto& args = lint(cli);
       EXPECT_TRUE(args.paths.empty());
       EXPECT_EQ(args.output_format, zarvek_project::OutputFormat::Text);
       EXPECT_EQ(args.project.scope, zarvek_project::ScopeChoice::All);
       EXPECT_EQ(args.batch, 256u);
       EXPECT_TRUE(args.project.config.empty());
       // Joined into one expectation, so a failure here does not tell which option was set.
       EXPECT_FALSE(args.ext || args.judged || args.cache_dir || args.extra_rules);
       EXPECT_FALSE(args.cache || args.timings || args.statistics || args.exit_zero || args.force_exclude);
     }},
    {"preview then no-preview keeps the last",
     {"lint", "--preview", "--no-preview"},
     [](const Cli& cli) {
       // The two flags fill two fields, and the later flag clears the earlier one. Checking both
       // fields shows that `--preview --no-preview` does not leave the pair set together.
       EXPECT_FALSE(lint(cli).project.preview);
       EXPECT_TRUE(lint(cli).project.no_preview);
     }},
    {"no-preview then preview keeps the last",
     {"lint", "--no-preview", "--preview"},
     [](const Cli& cli) {
       EXPECT_TRUE(lint(cli).project.preview);
       EXPECT_FALSE(lint(cli).project.no_preview);
     }},
    {"selector lists split at commas, in order",
     {"lint", "--select", "a,b", "--ignore", "a,b,c", "--select", "c"},
     [](const Cli& cli) {
       // A repeated option adds to its list: `a,b` and the later `c` give a, b, c, even with
       // `--ignore` in between.
       EXPECT_EQ(lint(cli).project.select, (Strings{"a", "b", "c"}));
       EXPECT_EQ(lint(cli).project.ignore, (Strings{"a", "b", "c"}));
       EXPECT_TRUE(lint(cli).project.extend_select.empty());
     }},
    {"empty pieces of a selector list are kept",
     {"lint", "--extend-select", "a,,b", "--select="},
     [](const Cli& cli) {
       // `a,,b` gives three pieces, the middle one empty.
       EXPECT_EQ(lint(cli).project.extend_select, (Strings{"a", "", "b"}));
       // `--select=` counts as given with an empty value, so the list holds one empty string. That
       // differs from the empty list of an option that was left out.
       EXPECT_EQ(lint(cli).project.select, (Strings{""}));
     }},
    {"config settings are not split at commas",
     {"lint", "--config", "select = [\"a\", \"b\"]", "--config", "preview = true"},
     [](const Cli& cli) {
       const auto& config = lint(cli).project.config;
       // A split at the comma inside the brackets would give more than two entries. The assertion
       // also guards the indexing below, as it leaves the lambda when the size is wrong.
       ASSERT_EQ(config.size(), 2u);
       EXPECT_TRUE(std::holds_alternative<zarvek_config::ConfigArg::Setting>(config[0].value));
       EXPECT_TRUE(std::holds_alternative<zarvek_config::ConfigArg::Setting>(config[1].value));
     }},
    {"paths, values and hidden options",
     {"lint", "src", "--output-format", "json", "lib", "--batch", "+5", "--extra-rules", "more", "--no-regions",
      "--no-subtree-skip", "--scope", "file"},
     [](const Cli& cli) {
       const auto& args = lint(cli);
       // Paths may stand on both sides of options: `src` comes before `--output-format` and `lib`
       // after its value, and they keep their order.
       EXPECT_EQ(args.paths, (std::vector<std::filesystem::path>{"src", "lib"}));
       EXPECT_EQ(args.output_format, zarvek_project::OutputFormat::Json);
       // A leading plus sign is accepted in the number, so `+5` is read as 5.
       EXPECT_EQ(args.batch, 5u);
       EXPECT_EQ(args.extra_rules, std::filesystem::path("more"));
       EXPECT_TRUE(args.no_regions && args.no_subtree_skip);
       EXPECT_EQ(args.project.scope, zarvek_project::ScopeChoice::File);
     }},
    {"batch of zero", {"lint", "--batch", "0"}, [](const Cli& cli) { EXPECT_EQ(lint(cli).batch, 0u); }},
    {"judged with a cache",
     {"lint", "--judged", "judge.sarif", "--cache"},
     [](const Cli& cli) {
       EXPECT_EQ(lint(cli).judged, std::filesystem::path("judge.sarif"));
       EXPECT_TRUE(lint(cli).cache);
     }},
    {"words after a separator are paths",
     {"lint", "a", "--", "--b", "-c"},
     [](const Cli& cli) {
       // The separator itself is dropped. `--b` and `-c` join the path given before it instead of
       // being read as options.
       EXPECT_EQ(lint(cli).paths, (std::vector<std::filesystem::path>{"a", "--b", "-c"}));
     }},
    {"bare rules has no subcommand",
     {"rules", "--all", "--json"},
     [](const Cli& cli) {
       // Without a subcommand, `command` stays empty and the options land in the `list` field of
       // RulesArgs.
       EXPECT_FALSE(rules(cli).command);
       EXPECT_TRUE(rules(cli).list.all);
       EXPECT_TRUE(rules(cli).list.json);
     }},
    {"rules list has its own options",
     {"rules", "list", "--all", "--ignore", "x"},
     [](const Cli& cli) {
       // An option after `list` belongs to the subcommand's ListArgs, and the outer `list` keeps
       // its default. Code that reads these options must therefore first look at whether `command`
       // has a value.
       EXPECT_FALSE(rules(cli).list.all);
       EXPECT_TRUE(rules_sub<ListArgs>(cli).all);
       EXPECT_FALSE(rules_sub<ListArgs>(cli).json);
       EXPECT_EQ(rules_sub<ListArgs>(cli).project.ignore, (Strings{"x"}));
     }},
    {"rules export defaults",
     {"rules", "export", "--format", "agents-md"},
     [](const Cli& cli) {
       const auto& args = rules_sub<zarvek_authoring::ExportArgs>(cli);
       EXPECT_EQ(args.format, zarvek_project::ExportFormat::AgentsMd);
       EXPECT_EQ(args.agents_md, std::filesystem::path("AGENTS.md"));
       EXPECT_EQ(args.base_url, std::string(zarvek_project::kStandardsSiteUrl));
       EXPECT_FALSE(args.output);
       EXPECT_FALSE(args.check);
     }},
    {"rules new norvel with a tool is the command's to refuse",
     {"rules", "new", "python/no-print", "--kind", "norvel", "--language", "python", "--tool", "t"},
     [](const Cli& cli) {
       const auto& args = rules_sub<zarvek_authoring::NewArgs>(cli);
       // The rule's name stays one string, slash included. The parser lets `--tool` through
       // together with the norvel kind, so a refusal of that pair has to come after parsing.
       EXPECT_EQ(args.rule, "python/no-print");
       EXPECT_EQ(args.kind, zarvek_project::NewRuleKind::Norvel);
       EXPECT_EQ(args.language, "python");
       EXPECT_EQ(args.tool, "t");
       EXPECT_FALSE(args.runtime);
       EXPECT_EQ(args.catalog, std::filesystem::path("lint/rules"));
     }},
    {"rules new external with tool and docs",
     {"rules", "new", "f/s", "--kind", "external", "--language", "python", "--tool", "t", "--docs", "d", "--runtime",
      "node", "--config", "prek.toml"},
     [](const Cli& cli) {
       const auto& args = rules_sub<zarvek_authoring::NewArgs>(cli);
       EXPECT_EQ(args.kind, zarvek_project::NewRuleKind::External);
       EXPECT_EQ(args.runtime, zarvek_project::NewRuleRuntime::Node);
       EXPECT_EQ(args.docs, "d");
       // This `--config` is a single value of NewArgs, unlike the one of `lint`, which fills a
       // list of ConfigArg.
       EXPECT_EQ(args.config, "prek.toml");
     }},
    {"rules test defaults",
     {"rules", "test", "--judge", "tolgo", "a", "b"},
     [](const Cli& cli) {
       const auto& args = rules_sub<zarvek_authoring::TestArgs>(cli);
       EXPECT_EQ(args.judge, zarvek_project::JudgeChoice::Tolgo);
       EXPECT_EQ(args.rules, (Strings{"a", "b"}));
       EXPECT_EQ(args.catalog, std::filesystem::path("lint/rules"));
       // `--judge tolgo` sets `judge`. The `tolgo` field is a separate value, and no argument sets
       // it here, so this is its default.
       EXPECT_EQ(args.tolgo, "tolgo");
     }},
    {"rules conform",
     {"rules", "conform", "lint/rules"},
     [](const Cli& cli) {
       EXPECT_EQ(rules_sub<zarvek_authoring::ConformArgs>(cli).catalog, std::filesystem::path("lint/rules"));
     }},
    {"explain takes a name that looks like an option after a separator",
     {"explain", "--scope", "project", "--", "--x"},
     [](const Cli& cli) {
       const auto& args = std::get<ExplainArgs>(cli.command.args);
       // Without the separator, `--x` would stand where an option is expected. `project` before it
       // is the value of `--scope`, not the id.
       EXPECT_EQ(args.id, "--x");
       EXPECT_EQ(args.project.scope, zarvek_project::ScopeChoice::Project);
     }},
    {"explain of a command name",
     {"explain", "lint"},
     [](const Cli& cli) { EXPECT_EQ(std::get<ExplainArgs>(cli.command.args).id, "lint"); }},
    {"server",
     {"server", "--extensions", "--no-preview"},
     [](const Cli& cli) {
       const auto& args = std::get<ServerArgs>(cli.command.args);
       EXPECT_TRUE(args.extensions);
       EXPECT_TRUE(args.project.no_preview);
     }},
};

TEST(CliParse, AcceptedCommandLines) {
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    const Cli cli = parsed(test.args);
    // A failed parse leaves a default Cli, whose command need not be the one the row's lambda asks
    // for. HasFailure covers the whole test so far, so after a first failure the remaining rows
    // are parsed but their checks are skipped.
    if (!::testing::Test::HasFailure()) test.check(cli);
  }
}

TEST(CliParse, ConversionErrorIsRenderedAgainstTheTree) {
  // The error is built by hand: the command's path, the field's name, the value as typed and the
  // refusal. This tests the rendering apart from the parsing.
  const ConversionError error{{"lint"},
                              "output_format",
                              "JSON",
                              platform::cli::ValueRefusal{platform::cli::ValueRefusal::Kind::InvalidValue, "why"}};
  const auto usage = format_cli_error(error, "zv");
  // The field name `output_format` is turned into the option's spelling and value name, and the
  // refusal's own text follows the colon.
  EXPECT_EQ(usage.message, "invalid value `JSON` for `--output-format <OUTPUT_FORMAT>`: why");
  EXPECT_EQ(usage.usage, "zv lint [OPTIONS] [PATHS]...");
  EXPECT_EQ(usage.help_command, "zv lint --help");
}

TEST(CliParse, ProgramNameInUsageIsTheFileNameOfTheFirstArgument) {
  // `explain` needs an id, so leaving it out is a simple way to get a usage error. The folder
  // `/opt/bin/` must not show up in the usage line.
  const auto outcome = parse_cli(std::vector<std::string>{"/opt/bin/zv", "explain"});
  const auto* usage = std::get_if<platform::cli::UsageError>(&outcome);
  ASSERT_NE(usage, nullptr);
  EXPECT_EQ(usage->usage, "zv explain [OPTIONS] <ID>");
}

}  // namespace

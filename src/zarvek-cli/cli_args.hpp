// The records that a successful parse of the command line fills: `Cli` and its `Command`, and the options of each
// command (`LintArgs`, `RulesArgs`, `ExplainArgs`, `ServerArgs`, the tools of `rules`), with `ProjectArgs`, the options
// that choose the configuration and the rules, shared by every command that loads a project. Plain values; read by the
// commands.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zarvek-cli/value_sets.hpp"
#include "zarvek-config/config_settings.hpp"

namespace zarvek_cli {

struct ProjectArgs {
  std::vector<zarvek_config::ConfigArg> config;  // in command-line order
  std::vector<std::string> select;               // each occurrence split at ","
  std::vector<std::string> extend_select;
  std::vector<std::string> ignore;
  bool preview = false;  // of `--preview` and `--no-preview` only the last given is set
  bool no_preview = false;
  ScopeChoice scope = ScopeChoice::All;
};

struct LintArgs {
  std::vector<std::filesystem::path> paths;  // empty when none is given
  ProjectArgs project;
  OutputFormat output_format = OutputFormat::Text;
  bool force_exclude = false;
  bool statistics = false;
  bool exit_zero = false;
  std::optional<std::string> ext;
  std::optional<std::filesystem::path> judged;
  std::size_t batch = 256;
  bool no_norvel = false;
  bool no_prefilter = false;
  std::optional<std::filesystem::path> cache_dir;
  bool cache = false;
  bool timings = false;
  std::optional<std::filesystem::path> extra_rules;
  bool no_regions = false;
  bool no_subtree_skip = false;
};

struct ServerArgs {
  ProjectArgs project;
  bool extensions = false;
};

struct ExplainArgs {
  std::string id;
  ProjectArgs project;
};

// The options of `rules list`, and of bare `rules`.
struct ListArgs {
  bool all = false;
  bool json = false;
  ProjectArgs project;
};

struct ExportArgs {
  ExportFormat format = ExportFormat::Markdown;
  std::optional<std::filesystem::path> output;
  std::filesystem::path agents_md;
  bool check = false;
  std::string base_url;
  ProjectArgs project;
};

struct NewArgs {
  std::string rule;  // "<family>/<slug>"
  NewRuleKind kind = NewRuleKind::Norvel;
  std::string language;
  std::optional<NewRuleRuntime> runtime;
  std::optional<std::string> standard;
  std::optional<std::string> tool;
  std::optional<std::string> docs;
  std::optional<std::string> config;
  std::filesystem::path catalog;
};

struct TestArgs {
  std::vector<std::string> rules;  // empty: every judgment rule of the catalog
  JudgeChoice judge = JudgeChoice::Tolgo;
  std::filesystem::path catalog;
  std::string tolgo;  // the judge's command, split into words on spaces by the command
};

struct ConformArgs {
  std::filesystem::path catalog;
};

struct RulesCommand {
  std::variant<ListArgs, ExportArgs, NewArgs, TestArgs, ConformArgs> args;
};

struct RulesArgs {
  std::optional<RulesCommand> command;  // absent for bare `rules`
  ListArgs list;                        // the options given to `rules` itself
};

struct Command {
  std::variant<LintArgs, RulesArgs, ExplainArgs, ServerArgs> args;
};

struct Cli {
  Command command;
};

}  // namespace zarvek_cli

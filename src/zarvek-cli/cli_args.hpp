// The records that a successful parse of the command line fills: `Cli` and its `Command`, and the options of the
// commands that run here (`RulesArgs` with `ListArgs`, `ExplainArgs`, `ServerArgs`). The options of the other commands
// are records of the packages that read them: `LintArgs` (zarvek-lint), those of the tools of `rules`
// (zarvek-authoring) and `ProjectArgs` (zarvek-project). Plain values.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zarvek-authoring/rules_args.hpp"
#include "zarvek-lint/lint_args.hpp"
#include "zarvek-project/project_args.hpp"

namespace zarvek_cli {

struct ServerArgs {
  zarvek_project::ProjectArgs project;
  bool extensions = false;
};

struct ExplainArgs {
  std::string id;
  zarvek_project::ProjectArgs project;
};

// The options of `rules list`, and of bare `rules`.
struct ListArgs {
  bool all = false;
  bool json = false;
  zarvek_project::ProjectArgs project;
};

struct RulesCommand {
  std::variant<ListArgs, zarvek_authoring::ExportArgs, zarvek_authoring::NewArgs, zarvek_authoring::TestArgs,
               zarvek_authoring::ConformArgs>
      args;
};

struct RulesArgs {
  std::optional<RulesCommand> command;  // absent for bare `rules`
  ListArgs list;                        // the options given to `rules` itself
};

struct Command {
  std::variant<zarvek_lint::LintArgs, RulesArgs, ExplainArgs, ServerArgs> args;
};

struct Cli {
  Command command;
};

}  // namespace zarvek_cli

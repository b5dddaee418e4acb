// Dispatch of the chosen command and the exit status of its outcome.
#include "platform/overloaded.hpp"
#include "zarvek-authoring/rules_commands.hpp"
#include "zarvek-cli/commands.hpp"
#include "zarvek-lint/lint_command.hpp"
#include "zarvek-project/error_output.hpp"

namespace zarvek_cli {

namespace {

using platform::Overloaded;

// For commands that choose their own status: the value passes through unchanged, so a 1 stays a 1.
// An error is printed and becomes 2.
int status_of(const std::expected<int, platform::ChainedError>& outcome) {
  if (outcome) return *outcome;
  zarvek_project::print_error(outcome.error());
  return 2;
}

// For commands that only succeed or fail. The overload is picked by the result type, so changing a
// command's return type changes how its status is made.
int status_of(const std::expected<void, platform::ChainedError>& outcome) {
  if (outcome) return 0;
  zarvek_project::print_error(outcome.error());
  return 2;
}

// Without a subcommand the options come from `rules.list`; with `rules list` they come from the
// subcommand's own record.
int run_rules(const RulesArgs& rules) {
  if (!rules.command) return status_of(run_rules_listing(rules.list));
  return std::visit(
      Overloaded{
          [](const ListArgs& args) { return status_of(run_rules_listing(args)); },
          [](const zarvek_authoring::ExportArgs& args) { return status_of(zarvek_authoring::run_rules_export(args)); },
          [](const zarvek_authoring::NewArgs& args) { return status_of(zarvek_authoring::run_rules_new(args)); },
          [](const zarvek_authoring::TestArgs& args) { return status_of(zarvek_authoring::run_rules_test(args)); },
          [](const zarvek_authoring::ConformArgs& args) {
            // Success carries counts, not a status: 12 conforming of 12 checked gives 0, 11 of 12
            // gives 1.
            const auto counts = zarvek_authoring::run_rules_conform(args);
            // Rewrapped as a `void` outcome so that `status_of` prints it and returns 2.
            if (!counts) return status_of(std::expected<void, platform::ChainedError>(std::unexpected(counts.error())));
            return counts->conforming == counts->checked ? 0 : 1;
          },
      },
      rules.command->args);
}

}  // namespace

// The visit needs a handler for every alternative, or it does not compile.
int run_command(const Cli& cli) {
  return std::visit(Overloaded{
                        [](const zarvek_lint::LintArgs& args) { return status_of(zarvek_lint::run_lint(args)); },
                        [](const RulesArgs& args) { return run_rules(args); },
                        [](const ExplainArgs& args) { return status_of(run_explain(args)); },
                        [](const ServerArgs& args) { return status_of(run_server(args)); },
                    },
                    cli.command.args);
}

}  // namespace zarvek_cli

// The commands that `main` dispatches to, each with the records of its options. A command returns its exit status or
// nothing, or the error that `main` prints.
#pragma once

#include <cstddef>
#include <expected>

#include "platform/chained_error.hpp"
#include "zarvek-cli/cli_args.hpp"

namespace zarvek_cli {

// `lint`: 0 clean, 1 a finding of severity error, 2 a run issue.
std::expected<int, platform::ChainedError> run_lint(const LintArgs& args);

// `rules` and `rules list`: the listing of the rules and why each is active.
std::expected<void, platform::ChainedError> run_rules_listing(const ListArgs& args);

// `explain`: everything known about one rule.
std::expected<void, platform::ChainedError> run_explain(const ExplainArgs& args);

// `server`: the language server on standard input and output, until it ends.
std::expected<void, platform::ChainedError> run_server(const ServerArgs& args);

std::expected<void, platform::ChainedError> run_rules_export(const ExportArgs& args);
std::expected<void, platform::ChainedError> run_rules_new(const NewArgs& args);
// 0 when every fixture is as expected, else 1.
std::expected<int, platform::ChainedError> run_rules_test(const TestArgs& args);

// How many of the rules checked by `rules conform` conform.
struct ConformCounts {
  std::size_t conforming = 0;
  std::size_t checked = 0;
};
std::expected<ConformCounts, platform::ChainedError> run_rules_conform(const ConformArgs& args);

// Runs the command of `cli` and returns the exit status; a failed command is printed here.
int run_command(const Cli& cli);

}  // namespace zarvek_cli

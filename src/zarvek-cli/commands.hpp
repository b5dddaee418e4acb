// The commands that run in the command-line package, each with the record of its options (`lint` and the tools of
// `rules` are declared by their packages), and `run_command`, which dispatches to every command. A command returns
// nothing, or the error that `main` prints.
#pragma once

#include <expected>

#include "platform/chained_error.hpp"
#include "zarvek-cli/cli_args.hpp"

namespace zarvek_cli {

// `rules` and `rules list`: the listing of the rules and why each is active.
std::expected<void, platform::ChainedError> run_rules_listing(const ListArgs& args);

// `explain`: everything known about one rule.
std::expected<void, platform::ChainedError> run_explain(const ExplainArgs& args);

// `server`: the language server on standard input and output, until it ends.
std::expected<void, platform::ChainedError> run_server(const ServerArgs& args);

// Runs the command of `cli` and returns the exit status; a failed command is printed here.
int run_command(const Cli& cli);

}  // namespace zarvek_cli

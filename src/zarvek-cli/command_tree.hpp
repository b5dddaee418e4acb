// The `zarvek` command line: the tree of commands with every option, its help text, default and constraints, and the
// conversion of a successful parse into `Cli`. The tree is data for the parser of platform/cli; no command runs here.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/cli/command_spec.hpp"
#include "platform/cli/parse.hpp"
#include "zarvek-cli/cli_args.hpp"

namespace zarvek_cli {

// The whole tree, root first. Built afresh for each parse and each error rendering.
platform::cli::CommandSpec build_command_tree();

// The options of a flattened record, appended to a command's arguments; every command that holds the record adds them
// through these.
void add_project_args(platform::cli::CommandSpec& command);
void add_list_args(platform::cli::CommandSpec& command);
void add_rules_subcommands(platform::cli::CommandSpec& rules);

// A value that the conversion could not read: the command and argument it belongs to.
struct ConversionError {
  std::vector<std::string> command_path;
  std::string arg_id;
  std::string raw;
  platform::cli::ValueRefusal refusal;
};

// The records of a parse of the tree. The parser has already checked every value, so this fails only when a value reads
// differently the second time (a `--config` file removed between the two looks, say).
std::expected<Cli, ConversionError> cli_from_matches(const platform::cli::Matches& matches);
zarvek_project::ProjectArgs project_args_from_matches(const platform::cli::CommandMatch& match,
                                                      const std::vector<std::string>& command_path,
                                                      std::vector<ConversionError>& errors);
ListArgs list_args_from_matches(const platform::cli::CommandMatch& match, const std::vector<std::string>& command_path,
                                std::vector<ConversionError>& errors);

using CliOutcome = std::variant<Cli, platform::cli::ParserAnswer, platform::cli::UsageError>;

// Parses the process arguments (the first is the program's path) against a fresh tree and converts the matches: the
// records, a help or version text, or a usage error.
CliOutcome parse_cli(std::span<const std::string> args);

// A conversion error rendered as the parser renders a refused value, against a fresh tree.
platform::cli::UsageError format_cli_error(const ConversionError& error, std::string_view program);

}  // namespace zarvek_cli

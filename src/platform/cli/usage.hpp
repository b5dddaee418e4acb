// Usage lines and usage errors: the one-line synopsis of a command and the messages of a command line that does not fit
// the tree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/cli/command_spec.hpp"

namespace platform::cli {

// A command line that does not fit the tree, with the usage of the command it was meant for.
struct UsageError {
  std::string message;             // a lower-case sentence, shown on one line
  std::vector<std::string> notes;  // lines shown below it, each a line of its own
  std::string usage;               // "zarvek lint [OPTIONS] [PATHS]..."
  std::string help_command;        // "zarvek lint --help"
};

// "{program} {path…} [OPTIONS] {required options} {positionals} [COMMAND]": "[OPTIONS]" when the command has an option
// that may be left out, "<COMMAND>" when a subcommand is required.
std::string usage_line(const CommandSpec& root, const std::vector<std::string>& path, std::string_view program);

// A usage error about the command at `path` (which must exist in the tree), with the lines below its message.
UsageError usage_error(const CommandSpec& root, const std::vector<std::string>& path, std::string_view program,
                       std::string message, std::vector<std::string> notes = {});

// "invalid value `{raw}` for `{argument}`" and ": " with the reason when it has one; for a value that is not UTF-8,
// "invalid UTF-8 was detected in the value of `{argument}`". The refusal's notes go below it (`usage_error`).
std::string refusal_message(const ArgSpec& arg, std::string_view raw, const ValueRefusal& refusal);

}  // namespace platform::cli

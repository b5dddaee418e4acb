// The usage line of a command and the texts of usage errors.
#include "platform/cli/usage.hpp"

#include <fmt/format.h>

#include "platform/reader/messages.hpp"
#include "platform/text/utf8.hpp"

namespace platform::cli {

namespace {

// Builds the texts that go with a usage error. `command_words` joins the program and the command
// path, and both the synopsis from `usage_line` and the `--help` hint in `usage_error` start from
// it. `refusal_message` words a refused value, for the caller to pass on as the error's message.
std::string command_words(const std::vector<std::string>& path, std::string_view program) {
  std::string words(program);
  for (const auto& name : path) words += fmt::format(" {}", name);
  return words;
}

}  // namespace

std::string usage_line(const CommandSpec& root, const std::vector<std::string>& path, std::string_view program) {
  const CommandSpec* command = find_command(root, path);
  std::string usage = command_words(path, program);
  // For an unknown path the result is just the program and the path's words.
  if (command == nullptr) return usage;
  bool optional_options = false;
  std::string required_options;
  std::string positionals;
  for (const auto& arg : command->args) {
    if (arg.positional()) {
      positionals += fmt::format(" {}", arg_display(arg));
    } else if (arg.required) {
      // Required options are named even when hidden, and they are collected apart from the
      // positionals so that they come first whatever the tree's order.
      required_options += fmt::format(" {}", arg_display(arg));
    } else if (!arg.hidden) {
      optional_options = true;
    }
  }
  // The built-in help and version flags do not count: a command with no optional visible option of
  // its own shows no `[OPTIONS]`.
  if (optional_options) usage += " [OPTIONS]";
  usage += required_options + positionals;
  if (!command->subcommands.empty()) usage += command->subcommand_required ? " <COMMAND>" : " [COMMAND]";
  return usage;
}

UsageError usage_error(const CommandSpec& root, const std::vector<std::string>& path, std::string_view program,
                       std::string message, std::vector<std::string> notes) {
  return UsageError{std::move(message), std::move(notes), usage_line(root, path, program),
                    command_words(path, program) + " --help"};
}

std::string refusal_message(const ArgSpec& arg, std::string_view raw, const ValueRefusal& refusal) {
  // The raw bytes are left out of this message; the other one shows the value through
  // `utf8_lossy`.
  if (refusal.kind == ValueRefusal::Kind::InvalidUtf8) {
    return fmt::format("invalid UTF-8 was detected in the value of `{}`", arg_display(arg));
  }
  std::string message = fmt::format("invalid value `{}` for `{}`", reader::one_line(utf8_lossy(raw)), arg_display(arg));
  if (!refusal.reason.empty()) message += ": " + refusal.reason;
  return message;
}

}  // namespace platform::cli

// Lookups in a command tree and the display of an argument.
#include "platform/cli/command_spec.hpp"

#include <algorithm>

namespace platform::cli {

CommandSpec help_subcommand() {
  CommandSpec help;
  help.name = "help";
  help.about = "Print this message or the help of the given subcommand(s)";
  help.is_help = true;
  // With `long_name` left empty and `required` false, this is an optional positional, which
  // `arg_display` shows as "[COMMAND]...".
  ArgSpec command;
  command.id = "command";
  command.value_name = "COMMAND";
  command.kind = ArgKind::Repeated;
  command.help = "Print help for the subcommand(s)";
  help.args.push_back(std::move(command));
  return help;
}

std::string arg_display(const ArgSpec& arg) {
  if (arg.positional()) {
    std::string display = arg.required ? "<" + arg.value_name + ">" : "[" + arg.value_name + "]";
    if (arg.kind == ArgKind::Repeated) display += "...";
    return display;
  }
  std::string display = "--" + arg.long_name;
  // A flag takes no value, so its display ends at the name.
  if (arg.kind != ArgKind::Flag) display += " <" + arg.value_name + ">";
  return display;
}

// Goes down one level of subcommands per name, so an empty path gives `root` itself and a name
// missing at any level gives null. The result points into the tree of `root`: it must not outlive
// that tree or a change to its vectors.
const CommandSpec* find_command(const CommandSpec& root, const std::vector<std::string>& path) {
  const CommandSpec* command = &root;
  for (const auto& name : path) {
    const auto& subcommands = command->subcommands;
    const auto found =
        std::find_if(subcommands.begin(), subcommands.end(), [&](const CommandSpec& sub) { return sub.name == name; });
    if (found == subcommands.end()) return nullptr;
    command = &*found;
  }
  return command;
}

// Looks only among the command's own arguments, not those of its subcommands; the pointer is into
// `command.args` and lasts no longer than that vector's elements stay in place.
const ArgSpec* find_arg(const CommandSpec& command, std::string_view id) {
  const auto found =
      std::find_if(command.args.begin(), command.args.end(), [&](const ArgSpec& arg) { return arg.id == id; });
  return found == command.args.end() ? nullptr : &*found;
}

}  // namespace platform::cli

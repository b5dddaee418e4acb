// The help and version texts of a command tree. Help lists, in this order, the command's description, its usage line,
// its subcommands, its positional arguments and its options (in the tree's order, hidden ones left out), then the help
// and version flags. Every argument takes a paragraph: its display, then its help text, default and possible values
// indented below it. Nothing is wrapped, so the text is the same on every terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/cli/command_spec.hpp"

namespace platform::cli {

// The lines of the help of the command at `path` (which must exist in the tree).
std::vector<std::string> render_help(const CommandSpec& root, const std::vector<std::string>& path,
                                     std::string_view program);

// The line "{root name} {version}"; no line when the root has no version.
std::vector<std::string> render_version(const CommandSpec& root);

}  // namespace platform::cli

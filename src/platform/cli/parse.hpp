// Matching process arguments against a command tree (command_spec.hpp). The outcome is the matched values, a help or
// version text to print, or a usage error in the program's own words; the parser writes nothing and never ends the
// process. Stateless: every call builds its parser from the tree and drops it before returning.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/cli/command_spec.hpp"
#include "platform/cli/usage.hpp"

namespace platform::cli {

struct ArgMatch {
  std::vector<std::string> values;  // in command-line order; the default when not given
  std::size_t occurrences = 0;      // 0 when the values are the default
};

// The arguments matched at one level of the command path.
struct CommandMatch {
  std::string name;
  std::map<std::string, ArgMatch, std::less<>> args;  // those given or with a default

  const ArgMatch* find(std::string_view id) const;
  bool given(std::string_view id) const;
};

struct Matches {
  std::vector<CommandMatch> commands;  // the root first, the chosen command last
};

// A text the parser answers with instead of matches: a help or the version. The help of a call without any argument is
// an error (it goes to standard error, exit status 2); every other answer is the product of the call (standard output,
// exit status 0).
struct ParserAnswer {
  std::vector<std::string> lines;  // the text, one line each (platform/io/output_lines.hpp writes them)
  bool is_error = false;
};

using ParseOutcome = std::variant<Matches, ParserAnswer, UsageError>;

// Matches `args` (the first is the program's path, whose file name is the program's name in usage texts) against
// `root`. Options are matched only after the name of their command; `--name=value` and `--name value` are the same;
// after "--" every word is a positional.
ParseOutcome parse_command_line(const CommandSpec& root, std::span<const std::string> args);

// The program's name in usage texts: the file name of the first argument, else the root's name.
std::string program_name(const CommandSpec& root, std::span<const std::string> args);

}  // namespace platform::cli

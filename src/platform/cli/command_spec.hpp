// The declarative form of a command line: a tree of commands, each with its arguments in help order. A program
// describes its command line once in these records; the parser (parse.hpp) matches process arguments against the tree
// and the help renderer (help.hpp) lays it out. The records are plain data, built fresh for each parse and only read
// afterwards.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::cli {

// How an argument takes values.
enum class ArgKind {
  Flag,      // no value; given at most once
  Single,    // one value; given at most once
  Repeated,  // one value per occurrence (an option) or every remaining value (a positional)
};

// One member of a closed set of values, with the help shown beside it (may be empty).
struct PossibleValue {
  std::string name;
  std::string help;
};

// Why a value was refused by an argument's check.
struct ValueRefusal {
  enum class Kind {
    InvalidValue,  // shown as "invalid value `{value}` for `{argument}`" and the reason
    InvalidUtf8,   // the value is not UTF-8; the reason is not shown
  };
  Kind kind = Kind::InvalidValue;
  // Follows ": " after the sentence, on its line; empty: nothing follows.
  std::string reason;
  // Lines below the sentence, each shown as a line of its own (the further lines of a list of
  // problems, a tip).
  std::vector<std::string> notes = {};
};

// Checks one raw value while the command line is parsed: none when it is accepted.
using ValueCheck = std::function<std::optional<ValueRefusal>(std::string_view raw)>;

// An argument that must be given when another argument of the same command has a value.
struct RequiredIf {
  std::string id;
  std::string value;
};

struct ArgSpec {
  std::string id;          // unique within its command; the key of its matches
  std::string long_name;   // "output-format" for `--output-format`; empty for a positional
  std::string value_name;  // "OUTPUT_FORMAT"; empty for a flag
  ArgKind kind = ArgKind::Single;
  std::string help;
  // Used when the argument is not given, as if it had been (the check does not run on it).
  std::optional<std::string> default_text;
  // Listed in help and in order; the check, not the parser, refuses other values.
  std::vector<PossibleValue> possible_values;
  bool required = false;
  bool hidden = false;                      // parsed, but left out of help
  std::vector<std::string> conflicts_with;  // ids of arguments of the same command
  std::vector<std::string> overrides_with;  // flags of the same command: the last given wins
  std::optional<RequiredIf> required_if;
  ValueCheck check;

  bool positional() const { return long_name.empty(); }
};

struct CommandSpec {
  std::string name;
  std::string about;                   // one line, or empty
  std::optional<std::string> version;  // "-V"/"--version" prints it; the root only
  std::vector<ArgSpec> args;           // in help order
  std::vector<CommandSpec> subcommands;
  bool subcommand_required = false;
  // The command's own arguments are for the command alone: given together with a subcommand they are refused rather
  // than silently unused.
  bool args_conflict_with_subcommands = false;
  // A `help` subcommand: "help [COMMAND]..." shows the help of this command or of the named subcommands below it.
  bool is_help = false;
};

// The `help` subcommand to add among the subcommands of a command that has others.
CommandSpec help_subcommand();

// The display of an argument in usage and messages: "--output-format <OUTPUT_FORMAT>", "--preview", "<ID>" (a required
// positional), "[PATHS]..." (an optional repeated one).
std::string arg_display(const ArgSpec& arg);

// The command at `path` (names below `root`), or null.
const CommandSpec* find_command(const CommandSpec& root, const std::vector<std::string>& path);
const ArgSpec* find_arg(const CommandSpec& command, std::string_view id);

}  // namespace platform::cli

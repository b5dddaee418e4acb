// The adapter of the CLI11 argument parser, the only file that includes it (a heavy header). CLI11 tokenises the words
// and matches options, values and subcommands; this file then checks what the tree declares (values, repeats,
// requirements, conflicts, overrides) over the matches, and turns every failure into a usage error in the program's
// words. CLI11's exceptions end at this file.
#include "platform/cli/parse.hpp"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/cli/help.hpp"
#include "platform/reader/messages.hpp"

namespace platform::cli {

// Parses a command line in two passes: CLI11 splits the words into matches, then the tree's own
// rules are checked over them. The `Parser` constructor mirrors the tree into CLI11 and records
// each command in `commands_`, with the root at index 0; the later steps address commands by these
// indices. `run` parses, finds the path of matched commands, refuses leftover words and badly
// written values, collects the matches, adds the words after `--`, and then answers a help command
// or runs `check`. The first failure ends the call with a usage error for the command concerned.
const ArgMatch* CommandMatch::find(std::string_view id) const {
  const auto found = args.find(id);
  return found == args.end() ? nullptr : &found->second;
}

// An argument that holds just its default is found by `find` but has 0 occurrences, so it does not
// count as given.
bool CommandMatch::given(std::string_view id) const {
  const ArgMatch* match = find(id);
  return match != nullptr && match->occurrences > 0;
}

// `/usr/bin/tool` gives `tool`. The root's name stands in when there is no first argument, when it
// is empty, or when it has no file name, as in `bin/`.
std::string program_name(const CommandSpec& root, std::span<const std::string> args) {
  if (args.empty() || args.front().empty()) return root.name;
  const std::string name = std::filesystem::path(args.front()).filename().string();
  return name.empty() ? root.name : name;
}

namespace {

// One command of the tree as built into CLI11.
struct BuiltCommand {
  // Points into the caller's tree, which must outlive the parser.
  const CommandSpec* spec = nullptr;
  std::vector<std::string> path;
  CLI::App* app = nullptr;
  std::vector<CLI::Option*> options;  // parallel to spec->args
  std::vector<std::size_t> children;  // indices into the parser's list
};

// Built for one command line and used in place: the first entry of `commands_` points at `app_`,
// and the CLI11 options refer to the value storage below, so the object must not be copied or
// moved once constructed.
class Parser {
 public:
  Parser(const CommandSpec& root, std::string program) : root_(root), program_(std::move(program)) {
    // Set before `build`, because a CLI11 subcommand takes over its parent's help flag at the
    // moment it is created.
    app_.set_help_flag("-h,--help");
    if (root.version) app_.set_version_flag("-V,--version", *root.version);
    build(app_, root, {});
  }

  ParseOutcome run(std::vector<std::string> words);

 private:
  std::size_t build(CLI::App& app, const CommandSpec& spec, std::vector<std::string> path);
  // The commands from the root to the deepest one that was matched.
  std::vector<std::size_t> matched_path() const;
  UsageError error_at(const BuiltCommand& command, std::string message, std::vector<std::string> notes = {}) const {
    return usage_error(root_, command.path, program_, std::move(message), std::move(notes));
  }
  std::optional<UsageError> translate(const CLI::ParseError& error, const std::vector<std::size_t>& path) const;
  std::optional<UsageError> unexpected_word(const std::vector<std::size_t>& path) const;
  std::optional<UsageError> check_value_forms(const std::vector<std::size_t>& path,
                                              const std::vector<std::string>& words) const;
  Matches collect(const std::vector<std::size_t>& path) const;
  std::optional<UsageError> take_trailing(Matches& matches, const std::vector<std::string>& trailing) const;
  std::optional<UsageError> check(Matches& matches, const std::vector<std::size_t>& path) const;
  ParseOutcome answer_help_command(const Matches& matches, const BuiltCommand& help) const;

  const CommandSpec& root_;
  std::string program_;
  CLI::App app_{"", ""};
  std::deque<BuiltCommand> commands_;
  // CLI11 keeps references to the bound variables. A deque leaves its elements in place as it
  // grows at the end, where a vector could move them and leave those references dangling.
  std::deque<std::string> single_values_;                 // bound storage of single positionals
  std::deque<std::vector<std::string>> repeated_values_;  // bound storage of repeated arguments
};

// Adds a command and then, recursively, its subcommands. The entry is pushed before the children,
// so a parent has a lower index than its descendants, and `options` gets one element per argument
// in the tree's order, which the other methods rely on when they index both lists together. `path`
// holds the names below the root, so the root's is empty.
std::size_t Parser::build(CLI::App& app, const CommandSpec& spec, std::vector<std::string> path) {
  const std::size_t index = commands_.size();
  commands_.push_back(BuiltCommand{&spec, path, &app, {}, {}});
  // At most one subcommand per level; whether one is required is checked over the matches.
  app.require_subcommand(spec.subcommands.empty() ? 0 : -1);
  std::vector<CLI::Option*> options;
  for (const auto& arg : spec.args) {
    CLI::Option* option = nullptr;
    if (arg.positional()) {
      if (arg.kind == ArgKind::Repeated) {
        option = app.add_option(arg.value_name, repeated_values_.emplace_back())->allow_extra_args(true);
      } else {
        option = app.add_option(arg.value_name, single_values_.emplace_back());
      }
    } else if (arg.kind == ArgKind::Flag) {
      option = app.add_flag("--" + arg.long_name)->disable_flag_override();
    } else {
      // Every option takes one value per occurrence; repeats of single ones are refused later.
      option = app.add_option("--" + arg.long_name, repeated_values_.emplace_back())
                   ->expected(1)
                   ->allow_extra_args(false)
                   ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
    options.push_back(option);
  }
  commands_[index].options = std::move(options);
  for (const auto& sub : spec.subcommands) {
    CLI::App* child = app.add_subcommand(sub.name, sub.about);
    auto child_path = path;
    child_path.push_back(sub.name);
    const std::size_t child_index = build(*child, sub, std::move(child_path));
    commands_[index].children.push_back(child_index);
  }
  return index;
}

// Goes down from the root through the child that CLI11 marked as parsed. After a failed parse it
// still gives the commands reached so far, which lets an error name the right one.
std::vector<std::size_t> Parser::matched_path() const {
  std::vector<std::size_t> path{0};
  for (;;) {
    const auto& children = commands_[path.back()].children;
    const auto next = std::find_if(children.begin(), children.end(),
                                   [&](std::size_t child) { return commands_[child].app->parsed(); });
    if (next == children.end()) return path;
    path.push_back(*next);
  }
}

// Reports the first leftover word, looking from the root down. The word is called a subcommand
// only if the command has subcommands, takes no positionals and the word does not start with `-`:
// there `lnt` is an unrecognized subcommand, but `--lnt` is an unexpected argument.
std::optional<UsageError> Parser::unexpected_word(const std::vector<std::size_t>& path) const {
  for (const std::size_t index : path) {
    const BuiltCommand& command = commands_[index];
    const auto remaining = command.app->remaining();
    if (remaining.empty()) continue;
    const std::string& word = remaining.front();
    const bool takes_positionals = std::any_of(command.spec->args.begin(), command.spec->args.end(),
                                               [](const ArgSpec& arg) { return arg.positional(); });
    if (!command.spec->subcommands.empty() && !takes_positionals && !word.starts_with("-")) {
      return error_at(command, fmt::format("unrecognized subcommand `{}`", reader::one_line(word)));
    }
    return error_at(command, fmt::format("unexpected argument `{}`", reader::one_line(word)));
  }
  return std::nullopt;
}

// Recognises CLI11 failures by the start of their message text, so the prefixes below must match
// CLI11's wording. Leftover words are reported first; with no match the result is empty and `run`
// falls back on CLI11's own message.
std::optional<UsageError> Parser::translate(const CLI::ParseError& error, const std::vector<std::size_t>& path) const {
  if (auto unexpected = unexpected_word(path)) return unexpected;
  const std::string_view what = error.what();
  for (const std::size_t index : path) {
    const BuiltCommand& command = commands_[index];
    for (std::size_t i = 0; i < command.options.size(); ++i) {
      const ArgSpec& arg = command.spec->args[i];
      const std::string name = command.options[i]->get_name();
      // The colon keeps `--out` from matching a message about `--output`.
      if (what.starts_with(name + ":")) {
        return error_at(command, fmt::format("a value is required for `{}` but none was supplied", arg_display(arg)));
      }
      if (!arg.positional() && what.starts_with(arg.long_name + " was given a disallowed flag override")) {
        return error_at(command, fmt::format("the flag `{}` takes no value", arg_display(arg)));
      }
    }
  }
  return std::nullopt;
}

// CLI11 takes the word after an option as its value even when it looks like an option; a value that begins with "-" is
// accepted only in the form "--name=value", so that a forgotten value does not swallow the next option.
std::optional<UsageError> Parser::check_value_forms(const std::vector<std::size_t>& path,
                                                    const std::vector<std::string>& words) const {
  for (const std::size_t index : path) {
    const BuiltCommand& command = commands_[index];
    for (std::size_t i = 0; i < command.options.size(); ++i) {
      const ArgSpec& arg = command.spec->args[i];
      if (arg.positional()) continue;
      if (arg.kind == ArgKind::Flag) {
        // CLI11 lets "--flag=true" through; a flag takes no value in any form.
        const std::string with_value = fmt::format("--{}=", arg.long_name);
        const bool valued = std::any_of(words.begin(), words.end(),
                                        [&](const std::string& word) { return word.starts_with(with_value); });
        // `words` spans all levels of the command line, so the count is needed too: it leaves out
        // a command whose flag of the same name was not used.
        if (command.options[i]->count() > 0 && valued) {
          return error_at(command, fmt::format("the flag `{}` takes no value", arg_display(arg)));
        }
        continue;
      }
      for (const auto& value : command.options[i]->results()) {
        // An empty value and a lone `-` pass. For `--out --force` the value is `--force`, and as
        // `--out=--force` is not among the words, it is refused; for `--out=-5` the joined form is
        // found and the value stays.
        if (value.size() < 2 || value[0] != '-') continue;
        const std::string joined = fmt::format("--{}={}", arg.long_name, value);
        if (std::find(words.begin(), words.end(), joined) != words.end()) continue;
        return error_at(command, fmt::format("a value is required for `{}` but "
                                             "none was supplied (a value that "
                                             "begins with `-` is written `{}`)",
                                             arg_display(arg), reader::one_line(joined)));
      }
    }
  }
  return std::nullopt;
}

// Makes one `CommandMatch` per level, in path order, so that `matches.commands[level]` belongs to
// `path[level]`; `check` depends on this. An argument neither given nor defaulted gets no entry,
// and a flag has occurrences but no values.
Matches Parser::collect(const std::vector<std::size_t>& path) const {
  Matches matches;
  for (const std::size_t index : path) {
    const BuiltCommand& command = commands_[index];
    CommandMatch match;
    match.name = command.spec->name;
    for (std::size_t i = 0; i < command.options.size(); ++i) {
      const ArgSpec& arg = command.spec->args[i];
      const CLI::Option* option = command.options[i];
      if (option->count() > 0) {
        ArgMatch given;
        given.occurrences = option->count();
        if (arg.kind != ArgKind::Flag) given.values = option->results();
        match.args.emplace(arg.id, std::move(given));
      } else if (arg.default_text) {
        match.args.emplace(arg.id, ArgMatch{{*arg.default_text}, 0});
      }
    }
    matches.commands.push_back(std::move(match));
  }
  return matches;
}

// Words after "--" are positionals of the chosen command: they fill its single positionals that are still empty, then
// its repeated one.
std::optional<UsageError> Parser::take_trailing(Matches& matches, const std::vector<std::string>& trailing) const {
  if (trailing.empty()) return std::nullopt;
  const std::size_t index = matched_path().back();
  const BuiltCommand& command = commands_[index];
  CommandMatch& match = matches.commands.back();
  std::size_t next = 0;
  // With a single SRC and then a repeated REST, `a -- b c` leaves `a` in SRC and puts `b` and `c`
  // into REST. Without the `a`, SRC takes `b` and REST gets `c`.
  for (const auto& arg : command.spec->args) {
    if (!arg.positional() || next == trailing.size()) continue;
    if (arg.kind == ArgKind::Single) {
      if (match.given(arg.id)) continue;
      match.args[arg.id] = ArgMatch{{trailing[next++]}, 1};
    } else {
      ArgMatch& values = match.args[arg.id];
      // Zero occurrences mean the entry is new or holds the default, which the typed words
      // replace; words given before `--` are kept and added to.
      if (values.occurrences == 0) values = ArgMatch{};
      values.values.insert(values.values.end(), trailing.begin() + static_cast<std::ptrdiff_t>(next), trailing.end());
      values.occurrences += trailing.size() - next;
      next = trailing.size();
    }
  }
  if (next < trailing.size())
    return error_at(command, fmt::format("unexpected argument `{}`", reader::one_line(trailing[next])));
  return std::nullopt;
}

// Finishes one level before the next, so an error at the root comes ahead of one in a subcommand.
// Within a level, refused values come first, then repeats, requirements, conflicts and overrides.
// `matches` is changed only by the overrides.
std::optional<UsageError> Parser::check(Matches& matches, const std::vector<std::size_t>& path) const {
  for (std::size_t level = 0; level < path.size(); ++level) {
    const BuiltCommand& command = commands_[path[level]];
    CommandMatch& match = matches.commands[level];
    const auto& args = command.spec->args;
    for (const auto& arg : args) {
      const ArgMatch* given = match.find(arg.id);
      if (given == nullptr || given->occurrences == 0 || !arg.check) continue;
      for (const auto& value : given->values) {
        if (auto refusal = arg.check(value)) {
          return error_at(command, refusal_message(arg, value, *refusal), refusal->notes);
        }
      }
    }
    for (const auto& arg : args) {
      const ArgMatch* given = match.find(arg.id);
      if (given != nullptr && given->occurrences > 1 && arg.kind != ArgKind::Repeated) {
        return error_at(command, fmt::format("the argument `{}` cannot be used multiple times", arg_display(arg)));
      }
    }
    for (const auto& arg : args) {
      // A default does not satisfy the requirement, since `given` asks for an occurrence on the
      // command line.
      if (arg.required && !match.given(arg.id)) {
        return error_at(command, fmt::format("the required argument `{}` was not given", arg_display(arg)));
      }
      if (arg.required_if && !match.given(arg.id)) {
        // `find` rather than `given`: the other argument's default can trigger the requirement as
        // well.
        const ArgMatch* other = match.find(arg.required_if->id);
        const ArgSpec* other_spec = find_arg(*command.spec, arg.required_if->id);
        if (other != nullptr && other_spec != nullptr &&
            std::find(other->values.begin(), other->values.end(), arg.required_if->value) != other->values.end()) {
          return error_at(command, fmt::format("the argument `{}` is required when `--{}` is `{}`", arg_display(arg),
                                               other_spec->long_name, arg.required_if->value));
        }
      }
    }
    // Only the last level lacks a chosen subcommand; at any earlier one the path itself shows that
    // it was given.
    if (command.spec->subcommand_required && level + 1 == path.size()) {
      return error_at(command, "a subcommand is required");
    }
    if (command.spec->args_conflict_with_subcommands && level + 1 < path.size()) {
      for (const auto& arg : args) {
        if (match.given(arg.id)) {
          return error_at(commands_[path[level + 1]], fmt::format("the subcommand `{}` cannot be used with `{}`",
                                                                  matches.commands[level + 1].name, arg_display(arg)));
        }
      }
    }
    for (const auto& arg : args) {
      if (!match.given(arg.id)) continue;
      // It is enough that one of the two arguments lists the other, because the loop visits every
      // given argument.
      for (const auto& other_id : arg.conflicts_with) {
        const ArgSpec* other = find_arg(*command.spec, other_id);
        if (other != nullptr && match.given(other_id)) {
          return error_at(command, fmt::format("the argument `{}` cannot be used with `{}`", arg_display(arg),
                                               arg_display(*other)));
        }
      }
    }
    // Of flags that override each other, only the one given last stays.
    const auto order = command.app->parse_order();
    const auto last_position = [&](const CLI::Option* option) {
      std::ptrdiff_t last = -1;
      for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == option) last = static_cast<std::ptrdiff_t>(i);
      }
      return last;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
      for (const auto& other_id : args[i].overrides_with) {
        const auto other =
            std::find_if(args.begin(), args.end(), [&](const ArgSpec& arg) { return arg.id == other_id; });
        if (other == args.end() || !match.given(args[i].id) || !match.given(other_id)) continue;
        const auto j = static_cast<std::size_t>(other - args.begin());
        // For `--color --no-color` the positions are 0 and 1, so `--color` is erased if it lists
        // the other. Only the listing side is erased, so a pair that works in either order must
        // list each other. The entry goes entirely, without a return to its default.
        if (last_position(command.options[i]) < last_position(command.options[j])) match.args.erase(args[i].id);
      }
    }
  }
  return std::nullopt;
}

// `help` must not be the root, because its own name is dropped from the path to reach its parent.
// For `tool help lint` the path goes from `help` to empty and then to `lint`. Each name is looked
// up as it is added, so the error shows the first unknown one; with no names the parent's help is
// shown.
ParseOutcome Parser::answer_help_command(const Matches& matches, const BuiltCommand& help) const {
  std::vector<std::string> path(help.path.begin(), help.path.end() - 1);
  if (const ArgMatch* names = matches.commands.back().find("command")) {
    for (const auto& name : names->values) {
      path.push_back(name);
      if (find_command(root_, path) == nullptr) {
        return error_at(help, fmt::format("unrecognized subcommand `{}`", reader::one_line(name)));
      }
    }
  }
  return ParserAnswer{render_help(root_, path, program_), false};
}

ParseOutcome Parser::run(std::vector<std::string> words) {
  // CLI11 hands "--" back to the parent command once a repeated positional has a value, so the words after it are kept
  // apart and given to the chosen command here.
  std::vector<std::string> trailing;
  // Only the first `--` is a separator; a later one stays among the trailing words as a plain
  // word.
  if (const auto mark = std::find(words.begin(), words.end(), "--"); mark != words.end()) {
    trailing.assign(mark + 1, words.end());
    words.erase(mark, words.end());
  }
  // "--name=" gives the option an empty value, as "--name ''" does.
  std::vector<std::string> reversed;
  for (auto word = words.rbegin(); word != words.rend(); ++word) {
    // CLI11's vector overload of `parse` expects the words in reverse, so the empty value is
    // pushed before its name: `--out=` becomes an empty word and then `--out`. The first `=` must
    // be the last character, so `--out=a=` passes unchanged, and the length test leaves out `--=`.
    if (word->size() > 3 && word->starts_with("--") && word->find('=') == word->size() - 1) {
      reversed.emplace_back();
      reversed.push_back(word->substr(0, word->size() - 1));
    } else {
      reversed.push_back(*word);
    }
  }
  // CLI11 signals help and version requests with exceptions derived from `ParseError`, so their
  // handlers must stand before the general one.
  try {
    app_.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    return ParserAnswer{render_help(root_, commands_[matched_path().back()].path, program_), false};
  } catch (const CLI::CallForAllHelp&) {
    return ParserAnswer{render_help(root_, commands_[matched_path().back()].path, program_), false};
  } catch (const CLI::CallForVersion&) {
    return ParserAnswer{render_version(root_), false};
  } catch (const CLI::ParseError& error) {
    const auto path = matched_path();
    if (auto usage = translate(error, path)) return *usage;
    std::string message = error.what();
    // The cast to `unsigned char` is needed because `std::tolower` is undefined for negative
    // `char` values.
    if (!message.empty()) message[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(message[0])));
    return error_at(commands_[path.back()], message);
  }
  const auto path = matched_path();
  if (auto unexpected = unexpected_word(path)) return *unexpected;
  if (auto error = check_value_forms(path, words)) return *error;
  Matches matches = collect(path);
  // Comes before `check`, so that words after `--` satisfy requirements and have their values
  // checked like the others.
  if (auto error = take_trailing(matches, trailing)) return *error;
  // A help command is answered before `check`, so missing required arguments do not prevent it.
  if (commands_[path.back()].spec->is_help) return answer_help_command(matches, commands_[path.back()]);
  if (auto error = check(matches, path)) return *error;
  return matches;
}

}  // namespace

ParseOutcome parse_command_line(const CommandSpec& root, std::span<const std::string> args) {
  const std::string program = program_name(root, args);
  // Covers both an empty list and one with just the program's path, so `args.begin() + 1` below is
  // valid.
  if (args.size() <= 1) return ParserAnswer{render_help(root, {}, program), true};
  Parser parser(root, program);
  return parser.run(std::vector<std::string>(args.begin() + 1, args.end()));
}

}  // namespace platform::cli

// Help and version texts laid out from the command tree.
#include "platform/cli/help.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/cli/usage.hpp"

namespace platform::cli {

namespace {

// Turns one command of the tree into a list of text lines, without printing anything.
// `render_help` looks the command up by its path, then sorts its visible arguments into parallel
// lists of headings and bodies, one pair for positionals and one for options. `arg_body` writes a
// body without indentation, `write_section` adds the title and the blank lines, and `write_entry`
// puts this indent in front of the non-empty body lines.
constexpr std::string_view kBodyIndent = "          ";

// One paragraph: the heading line, then each line of the body indented.
void write_entry(std::vector<std::string>& out, std::string_view heading, const std::vector<std::string>& body) {
  out.emplace_back(heading);
  for (const auto& line : body) out.push_back(line.empty() ? std::string() : std::string(kBodyIndent) + line);
}

std::vector<std::string> arg_body(const ArgSpec& arg) {
  std::vector<std::string> body;
  if (!arg.help.empty()) body.push_back(arg.help);
  // One value with a help text is enough to switch from the single `[possible values: a, b]` note
  // to a list with a line per value; values without help then appear there by name alone.
  const bool values_have_help = std::any_of(arg.possible_values.begin(), arg.possible_values.end(),
                                            [](const PossibleValue& value) { return !value.help.empty(); });
  std::vector<std::string> notes;
  if (arg.default_text) notes.push_back(fmt::format("[default: {}]", *arg.default_text));
  if (!arg.possible_values.empty() && !values_have_help) {
    std::string names;
    for (const auto& value : arg.possible_values) names += (names.empty() ? "" : ", ") + value.name;
    notes.push_back(fmt::format("[possible values: {}]", names));
  }
  if (!notes.empty()) {
    if (!body.empty()) body.emplace_back();
    body.insert(body.end(), notes.begin(), notes.end());
  }
  if (values_have_help) {
    if (!body.empty()) body.emplace_back();
    body.emplace_back("Possible values:");
    for (const auto& value : arg.possible_values) {
      body.push_back(value.help.empty() ? fmt::format("- {}", value.name)
                                        : fmt::format("- {}: {}", value.name, value.help));
    }
  }
  return body;
}

void write_section(std::vector<std::string>& out, std::string_view title, const std::vector<std::string>& headings,
                   const std::vector<std::vector<std::string>>& bodies) {
  // An empty section leaves neither a title nor a blank line. Otherwise `bodies` must hold an
  // entry for each heading, since both are read with the same index.
  if (headings.empty()) return;
  out.emplace_back();
  out.push_back(fmt::format("{}:", title));
  for (std::size_t i = 0; i < headings.size(); ++i) {
    if (i > 0) out.emplace_back();
    write_entry(out, headings[i], bodies[i]);
  }
}

}  // namespace

std::vector<std::string> render_help(const CommandSpec& root, const std::vector<std::string>& path,
                                     std::string_view program) {
  const CommandSpec* command = find_command(root, path);
  if (command == nullptr) return {};
  std::vector<std::string> out;
  if (!command->about.empty()) out.insert(out.end(), {command->about, ""});
  out.push_back("Usage: " + usage_line(root, path, program));

  if (!command->subcommands.empty()) {
    std::size_t width = 0;
    // The longest name sets the column of the descriptions: with `lint` and `format` the width is
    // 6, so `lint` is followed by 6 - 4 + 2 = 4 spaces and `format` by 2. As the width is the
    // maximum, the subtraction cannot wrap around.
    for (const auto& sub : command->subcommands) width = std::max(width, sub.name.size());
    out.insert(out.end(), {"", "Commands:"});
    for (const auto& sub : command->subcommands) {
      std::string line = "  " + sub.name;
      if (!sub.about.empty()) line += std::string(width - sub.name.size() + 2, ' ') + sub.about;
      out.push_back(std::move(line));
    }
  }

  std::vector<std::string> positional_headings, option_headings;
  std::vector<std::vector<std::string>> positional_bodies, option_bodies;
  for (const auto& arg : command->args) {
    if (arg.hidden) continue;
    if (arg.positional()) {
      positional_headings.push_back("  " + arg_display(arg));
      positional_bodies.push_back(arg_body(arg));
    } else {
      // Six spaces are the width of `  -h, ` in the flag added below, so these displays line up
      // with `--help`.
      option_headings.push_back("      " + arg_display(arg));
      option_bodies.push_back(arg_body(arg));
    }
  }
  // The help and version flags are not in `command->args`, so they are appended by hand.
  option_headings.emplace_back("  -h, --help");
  option_bodies.push_back({"Print help"});
  if (command->version) {
    option_headings.emplace_back("  -V, --version");
    option_bodies.push_back({"Print version"});
  }
  write_section(out, "Arguments", positional_headings, positional_bodies);
  write_section(out, "Options", option_headings, option_bodies);
  return out;
}

std::vector<std::string> render_version(const CommandSpec& root) {
  if (!root.version) return {};
  return {fmt::format("{} {}", root.name, *root.version)};
}

}  // namespace platform::cli

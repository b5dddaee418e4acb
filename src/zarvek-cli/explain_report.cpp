// `zarvek explain`: everything known about one rule, how it is configured in the project, and
// why it is or is not active.
#include <fmt/format.h>

#include "platform/pool/worker_pool.hpp"
#include "platform/reader/messages.hpp"
#include "platform/text/utf8.hpp"
#include "platform/toml/write.hpp"
#include "zarvek-catalog/builtin_catalog.hpp"
#include "zarvek-catalog/history.hpp"
#include "zarvek-catalog/text_lines.hpp"
#include "zarvek-cli/commands.hpp"
#include "zarvek-project/error_output.hpp"
#include "zarvek-project/project.hpp"

namespace zarvek_cli {

namespace {

// Builds the report on one rule as a list of lines and prints it in a single call at the end, so a
// failure on the way prints none of it. The project is loaded first, the rule's entry is then
// found by id, and the layout folders and release history are gathered before the first line is
// written. Fields are put through `one_line` before they join the list, while the README is split
// into lines of its own. Empty lists read "none".
template <typename Texts>
std::string joined_or_none(const Texts& texts) {
  if (texts.empty()) return "none";
  return fmt::format("{}", fmt::join(texts, ", "));
}

// The code directories of a layout rule, found relative to the root whether the rule is active
// or not, with where they come from.
std::string code_dirs_text(const zarvek_project::Project& project) {
  const auto& config = project.config.config;
  // The label depends on whether the configuration sets the folders, not on what was found, so an
  // empty result can read "none (configuration)" as well as "none (detected)".
  const std::string_view label = config.code_dirs ? "configuration" : "detected";
  const auto dirs = zarvek_project::find_code_dirs(config, project.config.root, platform::available_processors());
  // Without this return an empty list would give only the label, as in " (detected)".
  if (dirs.empty()) return fmt::format("none ({}), so the rules about layout do nothing", label);
  std::vector<std::string> entries;
  for (const auto& dir : dirs)
    entries.push_back(fmt::format("{}: {}", zarvek_project::ecosystem_name(dir.ecosystem), dir.path));
  return fmt::format("{} ({})", fmt::join(entries, ", "), label);
}

}  // namespace

std::expected<void, platform::ChainedError> run_explain(const ExplainArgs& args) {
  auto project = zarvek_project::load_project(args.project);
  if (!project) return std::unexpected(project.error());
  const auto* entry = zarvek_config::entry_of_rule(project->rules, args.id);
  // A null entry means that no rule of the project has this id. The id comes from the command
  // line, so it is put on one line before it is quoted.
  if (entry == nullptr) {
    return std::unexpected(platform::ChainedError(
        fmt::format("no rule `{}` (`zarvek rules --all` lists every rule)", platform::reader::one_line(args.id))));
  }
  const auto& loaded = project->config;
  const std::string config_text = loaded.file ? platform::utf8_lossy(loaded.file->string())
                                              : std::string("none (the defaults apply)");
  const auto& rule = entry->rule;

  // Stays unset for a rule that is not about layout. That skips the folder search and later leaves
  // out the `code-dirs:` line.
  std::optional<std::string> code_dirs;
  if (zarvek_project::is_layout_rule(rule.id)) code_dirs = code_dirs_text(*project);
  auto builtin = zarvek_catalog::builtin_catalog();
  if (!builtin) return std::unexpected(platform::chain(builtin.error()));
  const auto versions = zarvek_catalog::rule_history_versions(*builtin, rule);

  // Every line is one line whatever a catalog put in it; the README is shown by its own lines.
  using platform::reader::one_line;
  // The empty second element is the blank line between the heading and the fields.
  std::vector<std::string> lines{
      fmt::format("{} ({}): {}", one_line(rule.id), one_line(rule.code), one_line(rule.summary)), ""};
  // Labels are padded by hand to eleven characters so that the values line up: "state:" takes five
  // spaces, "languages:" takes one. A new field needs the same width.
  lines.push_back(
      fmt::format("state:     {}, {}", entry->active ? "active" : "not active", one_line(entry->reason.display())));
  lines.push_back(fmt::format("severity:  {}", zarvek_catalog::name_of(entry->severity)));
  lines.push_back(fmt::format("status:    {} ({})", zarvek_catalog::name_of(rule.status),
                              versions.since ? fmt::format("since {}", one_line(*versions.since))
                                             : std::string("not released yet")));
  lines.push_back(fmt::format("family:    {}", one_line(rule.family.value_or("none"))));
  if (rule.standard) lines.push_back(fmt::format("standard:  {}", one_line(*rule.standard)));
  lines.push_back(
      fmt::format("languages: {}", one_line(fmt::format("{}", fmt::join(zarvek_catalog::rule_languages(rule), ", ")))));
  lines.push_back(fmt::format("aliases:   {}", one_line(joined_or_none(rule.aliases))));
  lines.push_back(fmt::format("tags:      {}", one_line(joined_or_none(rule.tags))));
  std::vector<std::string> options;
  // Each option becomes "name = value" with the value in its TOML form, so an integer 3 under
  // `max` reads "max = 3". With no options the joined text is "none".
  for (const auto& [name, value] : entry->options) {
    options.push_back(fmt::format("{} = {}", name, platform::toml::toml_value_text(value)));
  }
  lines.push_back(fmt::format("options:   {}", one_line(joined_or_none(options))));
  if (code_dirs) lines.push_back(fmt::format("code-dirs: {}", one_line(*code_dirs)));
  lines.push_back(fmt::format("config:    {}", one_line(config_text)));
  // With no globs this is the whole entry, "ignores: none". Otherwise the line ends at the colon
  // and each glob follows on an indented line with its origin.
  lines.push_back(fmt::format("ignores:{}", entry->ignore_globs.empty() ? " none" : ""));
  for (const auto& glob : entry->ignore_globs) {
    lines.push_back(fmt::format("  {}  ({})", one_line(glob.glob), zarvek_config::glob_origin_name(glob.origin)));
  }
  lines.emplace_back();
  // A README's line ends are read as the catalog reads them, so a checkout's CRLF shows no `\r`.
  std::vector<std::string> readme;
  // White space at the end of the README is trimmed before the split, so its trailing blank lines
  // are not printed.
  zarvek_catalog::TextLines readme_lines(platform::trim_white_space_end(rule.readme),
                                         zarvek_catalog::TextLines::LastCarriageReturn::Keep);
  while (auto line = readme_lines.next()) readme.emplace_back(*line);
  // A README without lines still adds one empty line, so the report then ends with two: the
  // separator above and this one.
  if (readme.empty()) readme.emplace_back();
  lines.insert(lines.end(), readme.begin(), readme.end());
  return zarvek_project::print_output_lines(lines);
}

}  // namespace zarvek_cli

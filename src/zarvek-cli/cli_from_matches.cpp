// The conversion of the parser's matches into `Cli`: flags, optional and list fields, the defaults read by the same
// value parsers as given values, "," splitting of the selector lists.
#include <utility>

#include "platform/cli/usage.hpp"
#include "zarvek-cli/command_tree.hpp"

namespace zarvek_cli {

namespace {

using platform::cli::CommandMatch;

// Reads the fields of one matched command, recording values that do not read.
class FieldReader {
 public:
  // The reader keeps references, so the match, the path and the error list must outlive it. Its
  // methods are const and still append to the caller's errors.
  FieldReader(const CommandMatch& match, const std::vector<std::string>& path, std::vector<ConversionError>& errors)
      : match_(match), path_(path), errors_(errors) {}

  bool flag(std::string_view id) const { return match_.given(id); }

  // The last value wins when an option is repeated: x and then y gives y.
  std::optional<std::string> single(std::string_view id) const {
    const auto* values = match_.find(id);
    if (values == nullptr || values->values.empty()) return std::nullopt;
    return values->values.back();
  }

  // An absent option and one given as an empty string look the same to the caller; use `single`
  // where the difference matters.
  std::string single_or_empty(std::string_view id) const { return single(id).value_or(std::string()); }

  std::optional<std::filesystem::path> path(std::string_view id) const {
    auto value = single(id);
    if (!value) return std::nullopt;
    return std::filesystem::path(*value);
  }

  // An absent option gives an empty list, which callers can loop over without a check.
  std::vector<std::string> list(std::string_view id) const {
    const auto* values = match_.find(id);
    return values == nullptr ? std::vector<std::string>() : values->values;
  }

  // Every value split at each ",", empty pieces kept.
  std::vector<std::string> delimited(std::string_view id) const {
    std::vector<std::string> pieces;
    for (const auto& value : list(id)) {
      std::size_t start = 0;
      for (;;) {
        const auto comma = value.find(',', start);
        // Without a further comma the count is a huge unsigned number, which `substr` cuts to the
        // end of the value. "a,,b" gives "a", "" and "b"; an empty value gives one empty piece.
        pieces.push_back(value.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    }
    return pieces;
  }

  // The value read by `parse`; `fallback` when absent or refused (the refusal is recorded).
  template <typename T, typename Parse>
  T parsed(std::string_view id, Parse parse, T fallback) const {
    // The fallback after a refusal only lets the conversion go on. `cli_from_matches` returns the
    // recorded error in place of the filled record.
    auto value = single(id);
    if (!value) return fallback;
    auto result = parse(*value);
    if (result) return std::move(*result);
    errors_.push_back(ConversionError{path_, std::string(id), *value, result.error()});
    return fallback;
  }

  template <typename T, typename Parse>
  std::optional<T> parsed_optional(std::string_view id, Parse parse) const {
    // Tells an absent option, which gives none, from a refused one, which gives a `T{}` that the
    // recorded error keeps from being used.
    if (!single(id)) return std::nullopt;
    return parsed<T>(id, parse, T{});
  }

  // A refused value is recorded and left out, and the later ones are still read.
  template <typename T, typename Parse>
  std::vector<T> parsed_list(std::string_view id, Parse parse) const {
    std::vector<T> values;
    for (const auto& value : list(id)) {
      auto result = parse(value);
      if (result) {
        values.push_back(std::move(*result));
      } else {
        errors_.push_back(ConversionError{path_, std::string(id), value, result.error()});
      }
    }
    return values;
  }

 private:
  const CommandMatch& match_;
  const std::vector<std::string>& path_;
  std::vector<ConversionError>& errors_;
};

// `commands[0]` is the program itself and is skipped, though `levels` counts it: for `rules list`,
// 2 gives {rules} and 3 gives {rules, list}.
std::vector<std::string> path_of(const platform::cli::Matches& matches, std::size_t levels) {
  std::vector<std::string> path;
  for (std::size_t i = 1; i < levels && i < matches.commands.size(); ++i) path.push_back(matches.commands[i].name);
  return path;
}

zarvek_lint::LintArgs lint_args(const CommandMatch& match, const std::vector<std::string>& path,
                                std::vector<ConversionError>& errors) {
  const FieldReader read(match, path, errors);
  zarvek_lint::LintArgs args;
  for (const auto& value : read.list("paths")) args.paths.emplace_back(value);
  // The order of the reads decides which error is shown, since only the first is reported: a
  // refused `config` here comes before a refused `output_format`.
  args.project = project_args_from_matches(match, path, errors);
  args.output_format =
      read.parsed("output_format", zarvek_project::parse_output_format, zarvek_project::OutputFormat::Text);
  args.force_exclude = read.flag("force_exclude");
  args.statistics = read.flag("statistics");
  args.exit_zero = read.flag("exit_zero");
  args.ext = read.single("ext");
  args.judged = read.path("judged");
  // The type read is taken from the fallback, so it must be a `std::size_t`, not a plain 256.
  args.batch = read.parsed("batch", zarvek_project::parse_batch, std::size_t{256});
  args.no_norvel = read.flag("no_norvel");
  args.no_prefilter = read.flag("no_prefilter");
  args.cache_dir = read.path("cache_dir");
  args.cache = read.flag("cache");
  args.timings = read.flag("timings");
  args.extra_rules = read.path("extra_rules");
  args.no_regions = read.flag("no_regions");
  args.no_subtree_skip = read.flag("no_subtree_skip");
  return args;
}

zarvek_authoring::ExportArgs export_args(const CommandMatch& match, const std::vector<std::string>& path,
                                         std::vector<ConversionError>& errors) {
  const FieldReader read(match, path, errors);
  zarvek_authoring::ExportArgs args;
  args.format = read.parsed("format", zarvek_project::parse_export_format, zarvek_project::ExportFormat::Markdown);
  args.output = read.path("output");
  args.agents_md = read.single_or_empty("agents_md");
  args.check = read.flag("check");
  args.base_url = read.single_or_empty("base_url");
  args.project = project_args_from_matches(match, path, errors);
  return args;
}

zarvek_authoring::NewArgs new_args(const CommandMatch& match, const std::vector<std::string>& path,
                                   std::vector<ConversionError>& errors) {
  const FieldReader read(match, path, errors);
  zarvek_authoring::NewArgs args;
  args.rule = read.single_or_empty("rule");
  args.kind = read.parsed("kind", zarvek_project::parse_new_rule_kind, zarvek_project::NewRuleKind::Norvel);
  args.language = read.single_or_empty("language");
  // With no fallback to take the type from, it is named explicitly.
  args.runtime =
      read.parsed_optional<zarvek_project::NewRuleRuntime>("runtime", zarvek_project::parse_new_rule_runtime);
  args.standard = read.single("standard");
  args.tool = read.single("tool");
  args.docs = read.single("docs");
  args.config = read.single("config");
  args.catalog = read.single_or_empty("catalog");
  return args;
}

zarvek_authoring::TestArgs test_args(const CommandMatch& match, const std::vector<std::string>& path,
                                     std::vector<ConversionError>& errors) {
  const FieldReader read(match, path, errors);
  zarvek_authoring::TestArgs args;
  args.rules = read.list("rules");
  args.judge = read.parsed("judge", zarvek_project::parse_judge_choice, zarvek_project::JudgeChoice::Tolgo);
  args.catalog = read.single_or_empty("catalog");
  args.tolgo = read.single_or_empty("tolgo");
  return args;
}

// Needs at least two matched commands, which `cli_from_matches` checks before the call.
RulesArgs rules_args(const platform::cli::Matches& matches, std::vector<ConversionError>& errors) {
  RulesArgs args;
  // Options given to `rules` itself are read even when a subcommand follows, and their errors are
  // recorded before those of the subcommand.
  args.list = list_args_from_matches(matches.commands[1], path_of(matches, 2), errors);
  // Bare `rules` ends here with `command` left empty.
  if (matches.commands.size() < 3) return args;
  const CommandMatch& sub = matches.commands[2];
  const auto path = path_of(matches, 3);
  if (sub.name == "list") {
    args.command = RulesCommand{list_args_from_matches(sub, path, errors)};
  } else if (sub.name == "export") {
    args.command = RulesCommand{export_args(sub, path, errors)};
  } else if (sub.name == "new") {
    args.command = RulesCommand{new_args(sub, path, errors)};
  } else if (sub.name == "test") {
    args.command = RulesCommand{test_args(sub, path, errors)};
  } else {
    // Takes any name not matched above, so a new subcommand needs its own branch before this one.
    args.command =
        RulesCommand{zarvek_authoring::ConformArgs{FieldReader(sub, path, errors).single_or_empty("catalog")}};
  }
  return args;
}

}  // namespace

// Shared by the commands that carry project options, so a change here reaches lint, explain, the
// server, `rules list` and `rules export`. The path goes only into the recorded errors.
zarvek_project::ProjectArgs project_args_from_matches(const CommandMatch& match,
                                                      const std::vector<std::string>& command_path,
                                                      std::vector<ConversionError>& errors) {
  const FieldReader read(match, command_path, errors);
  zarvek_project::ProjectArgs args;
  args.config = read.parsed_list<zarvek_config::ConfigArg>("config", zarvek_project::parse_config_arg);
  // Repeated options and commas add up to one list: "A,B" and then "C" gives A, B, C.
  args.select = read.delimited("select");
  args.extend_select = read.delimited("extend_select");
  args.ignore = read.delimited("ignore");
  // Both flags are passed on as given; nothing here settles which one wins.
  args.preview = read.flag("preview");
  args.no_preview = read.flag("no_preview");
  args.scope = read.parsed("scope", zarvek_project::parse_scope_choice, zarvek_project::ScopeChoice::All);
  return args;
}

// Serves bare `rules` and `rules list` alike, so the caller says which match and path to read.
ListArgs list_args_from_matches(const CommandMatch& match, const std::vector<std::string>& command_path,
                                std::vector<ConversionError>& errors) {
  const FieldReader read(match, command_path, errors);
  ListArgs args;
  args.all = read.flag("all");
  args.json = read.flag("json");
  args.project = project_args_from_matches(match, command_path, errors);
  return args;
}

std::expected<Cli, ConversionError> cli_from_matches(const platform::cli::Matches& matches) {
  std::vector<ConversionError> errors;
  // Only the program itself was matched, so the error carries an empty path and an empty argument
  // id.
  if (matches.commands.size() < 2) {
    return std::unexpected(ConversionError{{}, {}, {}, {platform::cli::ValueRefusal::Kind::InvalidValue, {}}});
  }
  const CommandMatch& chosen = matches.commands[1];
  const auto path = path_of(matches, 2);
  Cli cli;
  if (chosen.name == "lint") {
    cli.command.args = lint_args(chosen, path, errors);
  } else if (chosen.name == "rules") {
    // Passes all the matches, not just `chosen`, because the subcommand is one level deeper.
    cli.command.args = rules_args(matches, errors);
  } else if (chosen.name == "explain") {
    ExplainArgs args;
    args.id = FieldReader(chosen, path, errors).single_or_empty("id");
    args.project = project_args_from_matches(chosen, path, errors);
    cli.command.args = std::move(args);
  } else {
    // Any name other than the three above is read as the server command, so a new command needs a
    // branch before this one.
    ServerArgs args;
    args.project = project_args_from_matches(chosen, path, errors);
    args.extensions = FieldReader(chosen, path, errors).flag("extensions");
    cli.command.args = std::move(args);
  }
  // Must precede the return of `cli`, whose fields hold fallbacks where values were refused. The
  // errors after the first are dropped.
  if (!errors.empty()) return std::unexpected(std::move(errors.front()));
  return cli;
}

CliOutcome parse_cli(std::span<const std::string> args) {
  const auto root = build_command_tree();
  auto outcome = platform::cli::parse_command_line(root, args);
  // Answers and usage errors of the parser pass through unchanged; only real matches go on to be
  // converted.
  if (auto* answer = std::get_if<platform::cli::ParserAnswer>(&outcome)) return std::move(*answer);
  if (auto* usage = std::get_if<platform::cli::UsageError>(&outcome)) return std::move(*usage);
  auto cli = cli_from_matches(std::get<platform::cli::Matches>(outcome));
  if (!cli) return format_cli_error(cli.error(), platform::cli::program_name(root, args));
  return std::move(*cli);
}

platform::cli::UsageError format_cli_error(const ConversionError& error, std::string_view program) {
  // `command` and `arg` point into this tree, so it has to live until the usage error is built.
  const auto root = build_command_tree();
  const auto* command = platform::cli::find_command(root, error.command_path);
  // The argument is looked up only in a command that was found. When either is missing, the
  // message is the general one and the notes are left out.
  const auto* arg = command == nullptr ? nullptr : platform::cli::find_arg(*command, error.arg_id);
  const std::string message = arg == nullptr ? std::string("the command line could not be read")
                                             : platform::cli::refusal_message(*arg, error.raw, error.refusal);
  return platform::cli::usage_error(root, command == nullptr ? std::vector<std::string>() : error.command_path, program,
                                    message, arg == nullptr ? std::vector<std::string>() : error.refusal.notes);
}

}  // namespace zarvek_cli

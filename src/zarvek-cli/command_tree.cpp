// The command tree of `zarvek`: every command and option with its help text, default and constraints, as data for the
// parser.
#include "zarvek-cli/command_tree.hpp"

#include <utility>

#include "zarvek-project/version.hpp"

namespace zarvek_cli {

namespace {

using platform::cli::ArgKind;
using platform::cli::ArgSpec;
using platform::cli::CommandSpec;
using platform::cli::ValueCheck;
using platform::cli::ValueRefusal;

// Derives the spelling typed after `--` from the id: `output_format` becomes `output-format`. The
// id keeps its underscores, and it is the id, not this spelling, that `conflicts_with`,
// `overrides_with` and `required_if` name.
std::string long_name_of(std::string_view id) {
  std::string name(id);
  for (char& c : name) {
    if (c == '_') c = '-';
  }
  return name;
}

ArgSpec flag(std::string id, std::string help) {
  ArgSpec arg;
  // The long name has to be computed before the next line moves `id` away; in the other order it
  // would be derived from a moved-from string.
  arg.long_name = long_name_of(id);
  arg.id = std::move(id);
  arg.kind = ArgKind::Flag;
  arg.help = std::move(help);
  return arg;
}

// Takes one value unless the caller passes another kind, as `--config` and `--select` do with
// `ArgKind::Repeated`. The option is optional until `required` or a `required_if` says otherwise.
ArgSpec option(std::string id, std::string value_name, std::string help, ArgKind kind = ArgKind::Single) {
  ArgSpec arg;
  arg.long_name = long_name_of(id);
  arg.id = std::move(id);
  arg.value_name = std::move(value_name);
  arg.kind = kind;
  arg.help = std::move(help);
  return arg;
}

// Leaves `long_name` unset, since a positional is given by its place and not by a name. `kind` and
// `required` have no defaults here, so each caller has to decide both: `paths` is repeated and
// optional, `id` is single and required.
ArgSpec positional(std::string id, std::string value_name, std::string help, ArgKind kind, bool required) {
  ArgSpec arg;
  arg.id = std::move(id);
  arg.value_name = std::move(value_name);
  arg.kind = kind;
  arg.required = required;
  arg.help = std::move(help);
  return arg;
}

// Like the wrappers below, takes the spec by value and hands it back changed, so that calls nest
// around `option` or `flag`. Each wrapper sets one field of its own, so the order of nesting does
// not change the result.
ArgSpec required(ArgSpec arg) {
  arg.required = true;
  return arg;
}

ArgSpec hidden(ArgSpec arg) {
  arg.hidden = true;
  return arg;
}

// The default is kept as text, in the form a user would type, and not as a parsed value.
ArgSpec with_default(ArgSpec arg, std::string default_text) {
  arg.default_text = std::move(default_text);
  return arg;
}

// Only records the list of values. The refusal of a bad value by the domain's own parser is added
// separately by `checked`, which is why the two are used together, with a list and a parser for
// the same type.
ArgSpec with_values(ArgSpec arg, std::vector<platform::cli::PossibleValue> values) {
  arg.possible_values = std::move(values);
  return arg;
}

// The parser's check of a value: the value parser's refusal, its value dropped.
template <typename Parse>
ArgSpec checked(ArgSpec arg, Parse parse) {
  // `parse` is captured by copy because the spec is returned and its check is called later, when
  // this function's parameter no longer exists.
  arg.check = [parse](std::string_view raw) -> std::optional<platform::cli::ValueRefusal> {
    auto parsed = parse(raw);
    // An empty result means that the value is accepted. The parsed value is thrown away here and
    // has to be read again when the matches are converted.
    if (parsed) return std::nullopt;
    return parsed.error();
  };
  return arg;
}

CommandSpec command(std::string name, std::string about) {
  CommandSpec spec;
  spec.name = std::move(name);
  spec.about = std::move(about);
  return spec;
}

CommandSpec lint_command() {
  CommandSpec lint = command("lint", "");
  // Optional, so `zarvek lint` without a path still parses; what an empty list means is left to
  // the command.
  lint.args.push_back(positional("paths", "PATHS", "Directory to walk, or explicit files (as prek passes them)",
                                 ArgKind::Repeated, false));
  add_project_args(lint);
  // Refers to the vector itself and not to an element, so it stays valid while the calls below
  // make the vector grow.
  auto& args = lint.args;
  // Reads from the inside out: the option, its default, its accepted values, then its check. The
  // last three come from `zarvek_project`, so a new output format is added there and not in this
  // tree.
  args.push_back(checked(with_values(with_default(option("output_format", "OUTPUT_FORMAT", "How to print the findings"),
                                                  zarvek_project::default_output_format_text()),
                                     zarvek_project::output_format_possible_values()),
                         zarvek_project::parse_output_format));
  args.push_back(flag("force_exclude",
                      "Leave out the paths named on the command line too when "
                      "`extend-exclude` excludes them, or when "
                      "they are inside a directory of a tool (`.venv`, "
                      "`.claude`…) that `extend-include` does not ask "
                      "for (by default only what the walk finds is left out)"));
  args.push_back(flag("statistics",
                      "Print how many findings each rule has instead of the "
                      "findings (text and json formats)"));
  args.push_back(flag("exit_zero",
                      "Exit with 0 even when there are findings of severity "
                      "error. Failures of the run still exit 2"));
  args.push_back(option("ext", "EXT", "Extension command, e.g. \"uv run --script ext.py\""));
  ArgSpec judged = option("judged", "JUDGED",
                          "Report the findings of a judge, read from this "
                          "SARIF file, instead of linting: the ones of "
                          "the active judgment rules, filtered by the "
                          "configuration and the `ignore-file` comments");
  // `judged` replaces linting with findings read from a file, so arguments that steer or count a
  // lint run make no sense beside it. The names are ids, and `paths` is the positional: `--judged
  // out.sarif src` is such a clash.
  judged.conflicts_with = {"paths", "ext", "statistics"};
  args.push_back(std::move(judged));
  args.push_back(checked(with_default(option("batch", "BATCH", "Files per `lint/files` request"),
                                      zarvek_project::default_batch_text()),
                         zarvek_project::parse_batch));
  args.push_back(flag("no_norvel", "Skip the embedded norvel rules"));
  args.push_back(flag("no_prefilter", "Parse every file, even those the rules' derived prefilters rule out"));
  args.push_back(option("cache_dir", "CACHE_DIR",
                        "Directory for the per-file result cache (off when omitted). One that "
                        "zarvek creates ignores "
                        "itself in git; add one that already exists to your `.gitignore`"));
  ArgSpec cache = flag("cache", "Keep the result cache in `.zarvek/cache` under the root of the project");
  // Both options choose where the cache lives, `cache` at a fixed place under the project root and
  // `cache_dir` at a named one, so only one of them can apply.
  cache.conflicts_with = {"cache_dir"};
  args.push_back(std::move(cache));
  args.push_back(flag("timings",
                      "Print to stderr how long each rule and each extension "
                      "took, and what the prefilter saved"));
  // Hidden options are ordinary entries of `args` with one more field set; they still need an id
  // that no other argument of `lint` has.
  args.push_back(hidden(option("extra_rules", "EXTRA_RULES",
                               "Extra norvel rules (`*.yml` in this "
                               "directory), for the parity checks on other "
                               "languages")));
  args.push_back(hidden(flag("no_regions",
                             "Parse whole files instead of only the "
                             "top-level statements holding a candidate")));
  args.push_back(
      hidden(flag("no_subtree_skip", "Match every node instead of skipping the subtrees without candidates")));
  return lint;
}

// Both a command and a group. `subcommand_required` is not set, so plain `zarvek rules` parses,
// and `run_rules` then runs the listing with the options added here.
CommandSpec rules_command() {
  CommandSpec rules = command("rules", "Show which rules are active and why");
  // The options on `rules` itself belong to the bare listing. A subcommand does not take them
  // over, so `zarvek rules --all` and `zarvek rules list --all` are the two ways to write it, and
  // mixing the two levels is a conflict.
  rules.args_conflict_with_subcommands = true;
  add_list_args(rules);
  add_rules_subcommands(rules);
  return rules;
}

CommandSpec explain_command() {
  CommandSpec explain = command("explain",
                                "Say what a rule is, how it is configured here and "
                                "why it is or is not active");
  explain.args.push_back(positional("id", "ID", "The rule: its slug, its code or an alias", ArgKind::Single, true));
  add_project_args(explain);
  return explain;
}

CommandSpec server_command() {
  CommandSpec server = command("server",
                               "Serve the findings of the rules to an editor, over "
                               "the Language Server Protocol on stdio");
  add_project_args(server);
  server.args.push_back(flag("extensions",
                             "Run the extension rules of the project on the buffers; the option "
                             "`{\"extensions\": "
                             "true}` of `initialize` asks for the same. Heavy, and a risk: "
                             "opening a repository in the "
                             "editor runs the scripts of the project (Python, Node, commands)"));
  return server;
}

CommandSpec export_command() {
  CommandSpec exporter = command("export",
                                 "Write the catalog as documents: the site and `catalog.json` hold every "
                                 "rule, and the "
                                 "block of `AGENTS.md` the judgment rules that the project selects");
  auto& args = exporter.args;
  // Required and without a default, so an export has to say which document it writes.
  args.push_back(checked(required(with_values(option("format", "FORMAT", "What to write"),
                                              zarvek_project::export_format_possible_values())),
                         zarvek_project::parse_export_format));
  // No default is recorded because the destination depends on `--format`: the help names one for
  // `tolgo` alone, and a single text in the tree could not express that.
  args.push_back(option("output", "OUTPUT",
                        "Where to write: a directory for `markdown` and `json` (created "
                        "if it is missing; no file in "
                        "it is deleted), the file that holds the block for `agents-md`, "
                        "and the rubric for `tolgo` "
                        "(`.tolgo/rubric.json`, where tolgo reads it, by default)"));
  args.push_back(with_default(option("agents_md", "AGENTS_MD",
                                     "The file with the block of the judgment "
                                     "rules, whose lines the rubric of "
                                     "`tolgo` names"),
                              "AGENTS.md"));
  args.push_back(flag("check",
                      "Write nothing, and fail when what the export "
                      "would write differs from what is there"));
  args.push_back(with_default(option("base_url", "BASE_URL",
                                     "The address of the standards site, where "
                                     "`agents-md` links each rule"),
                              std::string(zarvek_project::kStandardsSiteUrl)));
  add_project_args(exporter);
  return exporter;
}

// Used by `new` alone. `conform_command` words the same two places in a text of its own, so a
// change of where catalogs live has to be made in both.
constexpr std::string_view kCatalogFolderHelp =
    "The directory of the catalog: `lint/rules` for the built-in one, or "
    "`.zarvek/rules/<name>` for a catalog of a "
    "project (the one with a `catalog.toml`)";

// Does not call `add_project_args`: this command has its own `config` option with another meaning,
// and adding the shared options would give it two arguments with that id.
CommandSpec new_command() {
  CommandSpec creator = command("new",
                                "Write the folder of a new rule in the catalog of a checkout, with the "
                                "next code of its "
                                "family, a README with the sections of its template and empty fixtures");
  auto& args = creator.args;
  args.push_back(
      positional("rule", "RULE", "The folder of the rule in the catalog, `<family>/<slug>`", ArgKind::Single, true));
  args.push_back(checked(required(with_values(option("kind", "KIND",
                                                     "How the rule is implemented. An `extension` goes into a catalog "
                                                     "of a project only"),
                                              zarvek_project::new_rule_kind_possible_values())),
                         zarvek_project::parse_new_rule_kind));
  args.push_back(required(option("language", "LANGUAGE",
                                 "The language the rule reads, as norvel names "
                                 "it (`python`, `typescript`…)")));
  args.push_back(checked(with_values(option("runtime", "RUNTIME",
                                            "What runs an extension: its script with "
                                            "`python` or `node`, or a command"),
                                     zarvek_project::new_rule_runtime_possible_values()),
                         zarvek_project::parse_new_rule_runtime));
  args.push_back(option("standard", "STANDARD", "The standard the rule implements, e.g. `KTQ-63`"));
  // The text is taken from the enum's own name function and not written as a literal, so the
  // conditions below follow if the name changes. It has to equal what the user types after
  // `--kind`.
  const std::string external(name_of(zarvek_project::NewRuleKind::External));
  ArgSpec tool = option("tool", "TOOL", "The tool that enforces an external rule, e.g. `complexipy`");
  // Required only when `kind` has the external value: with `--kind` set to that, leaving out
  // `--tool` is a usage error, while for the other kinds it may be omitted. `docs` below follows
  // the same rule.
  tool.required_if = platform::cli::RequiredIf{"kind", external};
  args.push_back(std::move(tool));
  ArgSpec docs = option("docs", "DOCS", "The address of the documentation of the tool of an external rule");
  docs.required_if = platform::cli::RequiredIf{"kind", external};
  args.push_back(std::move(docs));
  args.push_back(option("config", "CONFIG",
                        "The file of the project that the configuration of the "
                        "tool goes into, e.g. `prek.toml`: the "
                        "rule gets the fragment `config/<file>` to fill in"));
  args.push_back(with_default(option("catalog", "CATALOG", std::string(kCatalogFolderHelp)), "lint/rules"));
  return creator;
}

CommandSpec test_command() {
  CommandSpec tester = command("test",
                               "Have a judge answer the fixtures of each judgment rule of the "
                               "catalog of a checkout and "
                               "compare its verdicts with the `expected.json` of the rule");
  auto& args = tester.args;
  // An empty list is valid and stands for the whole catalog, as the help says, so this must stay
  // optional.
  args.push_back(positional("rules", "RULES",
                            "The judgment rules to test, by slug or code; "
                            "every judgment rule of the catalog when none "
                            "is named",
                            ArgKind::Repeated, false));
  args.push_back(checked(required(with_values(option("judge", "JUDGE", "The judge that answers"),
                                              zarvek_project::judge_choice_possible_values())),
                         zarvek_project::parse_judge_choice));
  args.push_back(with_default(option("catalog", "CATALOG", "The directory of the catalog"), "lint/rules"));
  // The value stays one string in the tree. The splitting that the help describes, by which `uv
  // run tolgo` becomes three words, happens when the command is run and not here.
  args.push_back(
      with_default(option("tolgo", "TOLGO", "The command that runs tolgo, its words split on spaces"), "tolgo"));
  return tester;
}

CommandSpec conform_command() {
  CommandSpec conform = command("conform",
                                "Run each rule of a catalog over its fixtures, with and "
                                "without each optimisation, and "
                                "compare the findings with the `expected.json` of the rule");
  // The catalog is a required positional here, whereas `new` and `test` take it as `--catalog`
  // with `lint/rules` as default. `zarvek rules conform` without a folder is therefore a usage
  // error.
  conform.args.push_back(positional("catalog", "CATALOG",
                                    "The folder of the catalog: `lint/rules` for the built-in one, or "
                                    "`.zarvek/rules/<name>` for a catalog of a project (the one with a "
                                    "`catalog.toml`)",
                                    ArgKind::Single, true));
  return conform;
}

}  // namespace

// Appends to whatever the command already holds, so it may be called once per command.
// `add_list_args` calls it too: a command that uses that function must not call this one as well.
// The ids become part of each such command, so check a new one against the command's own
// arguments.
void add_project_args(CommandSpec& command) {
  auto& args = command.args;
  // The check sees one value at a time, so it can refuse a malformed setting but cannot enforce
  // the limit of one configuration file, which needs the whole list.
  args.push_back(checked(option("config", "CONFIG",
                                "A configuration file to use instead of looking for one (at most "
                                "one), or a TOML `key "
                                "= value` setting that goes over the file (as many as you like; "
                                "for the same key the "
                                "last wins), e.g. `--config 'rules.file-size-guard.max = 900'`",
                                ArgKind::Repeated),
                         zarvek_project::parse_config_arg));
  // No check is attached to the selectors, so a misspelt rule name passes the parser. The order of
  // the values and the commas inside them are likewise left to later code.
  args.push_back(option("select", "SELECT",
                        "Run only these rules (slug, code, family, prefix or "
                        "`tag:<t>`; comma-separated or repeated). "
                        "Starts from scratch: the `select`, `extend-select` "
                        "and `ignore` of the file do not apply",
                        ArgKind::Repeated));
  args.push_back(option("extend_select", "EXTEND_SELECT",
                        "Run these rules too, on top of the selection (the "
                        "file's, or the one `--select` gave)",
                        ArgKind::Repeated));
  args.push_back(
      option("ignore", "IGNORE", "Switch these rules off, on top of what the file ignores", ArgKind::Repeated));
  ArgSpec preview = flag("preview", "Also run the rules whose status is `preview`");
  // Each flag of the pair names the other, so the later one cancels the earlier: `--preview
  // --no-preview` leaves only `no_preview`, and the reverse order leaves only `preview`. Two flags
  // are needed because giving neither is a third case, in which the configuration file decides.
  preview.overrides_with = {"no_preview"};
  args.push_back(std::move(preview));
  ArgSpec no_preview = flag("no_preview",
                            "Do not run the rules whose status is `preview`, even "
                            "if the file says to. The last of "
                            "`--preview` and `--no-preview` wins");
  no_preview.overrides_with = {"preview"};
  args.push_back(std::move(no_preview));
  args.push_back(checked(with_values(with_default(option("scope", "SCOPE",
                                                         "Which rules run: those that look at one "
                                                         "file, those that need "
                                                         "the whole project, or both"),
                                                  zarvek_project::default_scope_text()),
                                     zarvek_project::scope_choice_possible_values()),
                         zarvek_project::parse_scope_choice));
}

// Shared by `rules` and `rules list`, so that the two spellings of the listing accept exactly the
// same options.
void add_list_args(CommandSpec& command) {
  command.args.push_back(flag("all", "Also list the rules that are not active, with the reason"));
  command.args.push_back(flag("json", "Print one JSON document instead of the table"));
  add_project_args(command);
}

// Each subcommand apart from `help` has a handler in `run_rules`, so a new one needs an entry
// there and in the records as well as here.
void add_rules_subcommands(CommandSpec& rules) {
  CommandSpec list = command("list",
                             "Show which rules are active and why "
                             "(what `zarvek rules` does by itself)");
  // The listing options are added again on `list` because those on `rules` conflict with naming a
  // subcommand.
  add_list_args(list);
  rules.subcommands.push_back(std::move(list));
  rules.subcommands.push_back(export_command());
  rules.subcommands.push_back(new_command());
  rules.subcommands.push_back(test_command());
  rules.subcommands.push_back(conform_command());
  rules.subcommands.push_back(platform::cli::help_subcommand());
}

CommandSpec build_command_tree() {
  CommandSpec root = command(std::string(zarvek_project::kProgramName), "");
  root.version = std::string(zarvek_project::kVersion);
  // A bare `zarvek` has nothing to run, so it is not a complete command line. `rules` leaves this
  // unset on purpose of its default listing.
  root.subcommand_required = true;
  root.subcommands.push_back(lint_command());
  root.subcommands.push_back(rules_command());
  root.subcommands.push_back(explain_command());
  root.subcommands.push_back(server_command());
  root.subcommands.push_back(platform::cli::help_subcommand());
  return root;
}

}  // namespace zarvek_cli

// `zarvek rules conform`: every deterministic rule of a catalog folder run over its fixtures by a
// child `zarvek lint` in each mode of the engine, its findings compared with expected.json.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>
#include <variant>

#include "platform/io/folder_at.hpp"
#include "platform/io/write_place.hpp"
#include "platform/json/parse.hpp"
#include "platform/process/own_program.hpp"
#include "platform/process/run_child.hpp"
#include "platform/read_file.hpp"
#include "platform/reader/messages.hpp"
#include "platform/reader/shown_path.hpp"
#include "platform/text/lines.hpp"
#include "platform/text/utf8.hpp"
#include "platform/toml/parse.hpp"
#include "zarvek-authoring/catalog_folder.hpp"
#include "zarvek-authoring/conform_records.hpp"
#include "zarvek-authoring/export_files.hpp"
#include "zarvek-authoring/fixture_copy.hpp"
#include "zarvek-authoring/rules_commands.hpp"
#include "zarvek-catalog/value_sets.hpp"
#include "zarvek-core/cache/result_cache.hpp"
#include "zarvek-core/run_issue.hpp"
#include "zarvek-ext/timeouts.hpp"
#include "zarvek-project/error_output.hpp"
#include "zarvek-project/project.hpp"

namespace zarvek_authoring {

namespace {

namespace fs = std::filesystem;
using platform::ChainedError;
using platform::RepositoryTree;
using platform::json::JsonArray;
using platform::json::JsonValue;

constexpr CopyTexts kCopyTexts{"read {}", "", "copy {}"};

struct ConformContext {
  // The program's file, and the words that start it (the loader's before it, when it was
  // started through the dynamic loader).
  fs::path executable;
  std::vector<std::string> started_as;
  fs::path scratch_root = ".zarvek/conformance";
  // The scratch root is kept by the rule of `rules test`'s scratch folders and of a lint run's
  // cache: only in folders of the runner, of root or of a user who controls the working folder.
  // ".zarvek" above it is a folder of the project.
  zarvek_core::CacheFolder scratch_folder{{}, scratch_root, zarvek_project::command_trust({}), 1};
  std::vector<ConformMode> modes;
  std::optional<std::string> catalog_name;  // a project catalog only
  // The catalog's folder, copied into every scratch project; a project catalog only.
  const RepositoryTree* catalog_copy = nullptr;
};

struct RuleResult {
  std::string rule_id;
  std::vector<ConformFailure> failures;
};

using platform::reader::shown_path;

std::unexpected<ChainedError> fail(std::string message) { return std::unexpected(ChainedError(std::move(message))); }

std::unexpected<ChainedError> system_error(const std::error_code& error) {
  return std::unexpected(ChainedError(error.message()));
}

constexpr std::string_view kCannotRead = "read {}";

std::unexpected<ChainedError> read_error(const platform::TreeReadError& error) {
  return std::unexpected(error.chained(kCannotRead));
}

// The rules of the folder's own catalog that run here: those with an implementation that is
// neither a judgment nor an external one, in the order of their folders' paths.
std::vector<const zarvek_catalog::Rule*> conform_rules(const CatalogFolder& folder) {
  std::vector<std::pair<std::string, const zarvek_catalog::Rule*>> rules;
  for (const zarvek_catalog::Rule& rule : folder.catalog.rules) {
    const bool deterministic =
        std::any_of(rule.implementations.begin(), rule.implementations.end(), [](const auto& implementation) {
          return implementation.kind != zarvek_catalog::ImplementationKind::Judgment &&
                 implementation.kind != zarvek_catalog::ImplementationKind::External;
        });
    if (in_catalog_folder(folder, rule) && deterministic) rules.emplace_back(rule_folder_of(rule), &rule);
  }
  // by path, part by part: a family's folder before its rules' folders
  std::sort(rules.begin(), rules.end(),
            [](const auto& a, const auto& b) { return fs::path(a.first).compare(fs::path(b.first)) < 0; });
  std::vector<const zarvek_catalog::Rule*> sorted;
  for (const auto& [folder_path, rule] : rules) sorted.push_back(rule);
  return sorted;
}

// The arguments of the fixture folder's "cli-args.txt", one a line, trimmed, empty lines
// dropped; "." without it. `linked` is set when it was reached through a symbolic link.
std::expected<std::vector<std::string>, ChainedError> fixture_arguments(const RepositoryTree& fixtures,
                                                                        const fs::path& side, bool& linked) {
  auto folder = fixtures.folder(side);
  if (!folder) return read_error(folder.error());
  if (folder->kind_of("cli-args.txt") != platform::EntryKind::File) return std::vector<std::string>{"."};
  auto text = folder->read("cli-args.txt");
  if (!text) return read_error(text.error());
  linked = linked || text->linked;
  std::vector<std::string> arguments;
  std::string_view rest = text->bytes;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = platform::trim_white_space(rest.substr(0, end));
    if (!line.empty()) arguments.emplace_back(line);
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return arguments;
}

// An outer configuration above the scratch project must not change what the child reports, so
// a project whose fixtures bring no configuration of their own gets an empty one.
std::expected<void, ChainedError> keep_configuration_inside(const platform::FileDescriptor& scratch) {
  if (auto text = platform::read_whole_file_at(scratch.get(), "pyproject.toml", platform::kSettingsFileLimit)) {
    auto document = platform::toml::parse_toml(*text);
    const auto* table = document ? document->as_table() : nullptr;
    const auto* tool = table ? table->find("tool") : nullptr;
    if (tool && tool->as_table() && tool->as_table()->find("zarvek")) return {};
  }
  // A zarvek.toml of the fixtures is there already, and stays.
  auto written = platform::write_new_kept_file_at(scratch, "zarvek.toml", "");
  if (!written && written.error() != std::errc::file_exists) return system_error(written.error());
  return {};
}

// The run issues of a child's report, one a line as the text report writes them on standard
// error: a JSON report carries them in its "errors" list instead. None for any other output.
std::vector<std::string> report_issue_lines(std::string_view output) {
  const auto report = platform::json::parse_json(output);
  const JsonValue* errors = report ? report->find("errors") : nullptr;
  const JsonArray* list = errors ? errors->get_if<JsonArray>() : nullptr;
  if (list == nullptr) return {};
  const auto text_of = [](const JsonValue& issue, std::string_view key) -> std::optional<std::string> {
    const JsonValue* value = issue.find(key);
    const std::string* text = value ? value->get_if<std::string>() : nullptr;
    return text ? std::optional<std::string>(*text) : std::nullopt;
  };
  std::vector<std::string> lines;
  for (const JsonValue& item : *list) {
    const auto kind = text_of(item, "kind");
    const auto message = text_of(item, "message");
    const auto known = kind ? zarvek_core::run_issue_kind_of_name(*kind) : std::nullopt;
    if (!known || !message) continue;
    const zarvek_core::RunIssue issue{*known, text_of(item, "extension"), text_of(item, "path"), *message};
    lines.push_back("zarvek: " + issue.display());
  }
  return lines;
}

// What one child run gave: the rule's findings, or the child's own failure on the fixtures.
using ChildOutcome = std::variant<std::vector<ExpectedDiagnostic>, ChildFailed>;

std::expected<ChildOutcome, ChainedError> run_conform_lint(const ConformContext& context, const std::string& rule_id,
                                                           const ConformMode& mode, const RepositoryTree& rule_fixtures,
                                                           FixtureSide side) {
  const fs::path side_path = fs::path("fixtures") / name_of(side);
  const fs::path fixtures = rule_fixtures.shown() / side_path;
  // The scratch folders lie in the working folder, and nothing below it that leads elsewhere
  // (a link that a repository ships in `.zarvek/conformance`) is followed.
  if (auto made = zarvek_core::ensure_cache_dir(context.scratch_folder); !made) {
    return std::unexpected(std::move(made.error()));
  }
  // Every level of the scratch project is judged as the scratch root is. The scratch project is
  // the runner's alone until the child has ended; made by root in another user's checkout, it
  // then goes to the owner of the folder that holds it.
  const platform::KeptPlace parent{{{}, context.scratch_root / rule_id / mode.name}, context.scratch_folder.trust};
  const fs::path scratch = parent.place.path() / name_of(side);
  auto made = fresh_scratch(parent, name_of(side));
  if (!made) return std::unexpected(made.error());
  const platform::FileDescriptor& folder = made->fd();
  CopiedFiles copies;
  if (auto copied = copy_fixture_tree(rule_fixtures, side_path, folder, scratch, "", copies, kCopyTexts); !copied) {
    return std::unexpected(copied.error());
  }
  if (context.catalog_name && context.catalog_copy) {
    const fs::path below = fs::path(".zarvek") / "rules" / *context.catalog_name;
    auto copy = open_scratch_folder_below(folder, scratch, below);
    if (!copy) return std::unexpected(copy.error());
    if (auto copied = copy_fixture_tree(*context.catalog_copy, {}, *copy, scratch / below, "", copies, kCopyTexts);
        !copied) {
      return std::unexpected(copied.error());
    }
  }
  if (auto git = platform::open_folder_below(folder, ".git", true, platform::kPrivateFolderMode); !git) {
    return system_error(git.error().code);
  }
  if (auto kept = keep_configuration_inside(folder); !kept) return std::unexpected(kept.error());

  auto arguments = fixture_arguments(rule_fixtures, side_path, copies.linked);
  if (!arguments) return std::unexpected(arguments.error());
  // The child starts in the scratch project through its descriptor, and carries its loan: the
  // project is handed over once the child's tree has ended and this command is done with it,
  // however this process ends.
  platform::ChildCommand command{context.started_as, &folder, true, true, true, made->loan()};
  for (const char* word : {"lint", "--preview", "--output-format", "json", "--extend-select"}) {
    command.words.emplace_back(word);
  }
  command.words.push_back(rule_id);
  command.words.insert(command.words.end(), mode.options.begin(), mode.options.end());
  command.words.insert(command.words.end(), arguments->begin(), arguments->end());
  const auto limit = zarvek_ext::read_extension_timeouts().start_limit;
  auto run = platform::run_child(command, zarvek_ext::deadline_after(limit));
  if (!run && run.error().kind == platform::ChildRunError::Kind::TimedOut) {
    return fail(fmt::format("zarvek did not end within {} on {}", zarvek_ext::limit_text(limit), shown_path(fixtures)));
  }
  if (!run && run.error().kind == platform::ChildRunError::Kind::TooMuchOutput) {
    return fail(fmt::format("zarvek {} on {} and was stopped", platform::too_much_output_text(run.error()),
                            shown_path(fixtures)));
  }
  if (!run)
    return std::unexpected(
        ChainedError(run.error().code.message()).wrap(fmt::format("run {}", shown_path(context.executable))));
  // The child failing on what the rule's folder holds is that rule's failure, not the run's:
  // what it says on standard error, and the run issues of its report (a file whose parse was
  // stopped, a match cut short), which a JSON report does not write there.
  if (run->exit_code != 0 && run->exit_code != 1) {
    std::vector<std::string> errors = platform::split_lines(platform::utf8_lossy(run->errors));
    std::vector<std::string> issues = report_issue_lines(platform::utf8_lossy(run->output));
    errors.insert(errors.end(), issues.begin(), issues.end());
    return ChildFailed{shown_path(fixtures), std::move(errors), copies.linked};
  }
  auto report = platform::json::parse_json(run->output);
  if (!report) return fail(fmt::format("the output for {} is not JSON", shown_path(fixtures)));
  const JsonValue* list = report->find("diagnostics");
  const JsonArray* diagnostics = list ? list->get_if<JsonArray>() : nullptr;
  if (diagnostics == nullptr) return fail("the report has no `diagnostics` list");
  std::vector<ExpectedDiagnostic> findings;
  for (const JsonValue& item : *diagnostics) {
    const JsonValue* rule = item.find("rule");
    const auto* name = rule ? rule->get_if<std::string>() : nullptr;
    if (name == nullptr || *name != rule_id) continue;
    auto finding = read_expected_diagnostic(item);
    if (!finding) return std::unexpected(finding.error());
    findings.push_back(std::move(*finding));
  }
  return ChildOutcome(std::move(findings));
}

// The findings of a rule's fixtures/expected.json, and whether it was reached through a symbolic
// link (then none of them is shown).
struct ExpectedFindings {
  std::vector<ExpectedDiagnostic> findings;
  bool linked = false;
};

// The rule's fixtures/expected.json; none when it is missing or no regular file. Its errors name
// the file and the key, never a value of it.
std::expected<std::optional<ExpectedFindings>, ChainedError> read_expected_findings(const RepositoryTree& rule) {
  const fs::path path = rule.shown() / "fixtures" / "expected.json";
  auto fixtures = rule.folder("fixtures");
  if (!fixtures && fixtures.error().refused_link()) return read_error(fixtures.error());
  if (!fixtures || fixtures->kind_of("expected.json") != platform::EntryKind::File) return std::nullopt;
  auto text = fixtures->read("expected.json", platform::kSettingsFileLimit);
  if (!text) return read_error(text.error());
  auto document = platform::json::parse_json(text->bytes);
  if (!document) return fail(fmt::format("{} is not JSON", shown_path(path)));
  const JsonValue* found = document->find("diagnostics");
  const JsonArray* list = found ? found->get_if<JsonArray>() : nullptr;
  if (list == nullptr) return fail(fmt::format("{} has no `diagnostics` list", shown_path(path)));
  ExpectedFindings expected{{}, text->linked};
  for (const JsonValue& item : *list) {
    auto finding = read_expected_diagnostic(item);
    if (!finding) return std::unexpected(finding.error());
    expected.findings.push_back(std::move(*finding));
  }
  return expected;
}


std::expected<RuleResult, ChainedError> conform_rule(const ConformContext& context, const std::string& rule_id,
                                                     const RepositoryTree& rule) {
  RuleResult result{rule_id, {}};
  // The fixtures are read through the rule's folder alone: a link that leaves it, or loops back
  // into the tree, is refused before anything of either side is copied.
  auto fixtures = rule_fixtures_tree(rule);
  if (!fixtures) return std::unexpected(fixtures.error());
  auto valid = survey_fixture_tree(*fixtures, fs::path("fixtures") / name_of(FixtureSide::Valid));
  if (!valid) return std::unexpected(valid.error());
  auto invalid = survey_fixture_tree(*fixtures, fs::path("fixtures") / name_of(FixtureSide::Invalid));
  if (!invalid) return std::unexpected(invalid.error());
  if (!*valid) {
    result.failures.push_back({NoFiles{FixtureSide::Valid}});
  } else {
    for (const ConformMode& mode : context.modes) {
      auto outcome = run_conform_lint(context, rule_id, mode, *fixtures, FixtureSide::Valid);
      if (!outcome) return std::unexpected(outcome.error());
      if (auto* failed = std::get_if<ChildFailed>(&*outcome)) {
        result.failures.push_back({std::move(*failed)});
        return result;
      }
      for (ExpectedDiagnostic& finding : std::get<std::vector<ExpectedDiagnostic>>(*outcome))
        result.failures.push_back({ValidRaised{mode.name, std::move(finding)}});
    }
  }
  if (!*invalid) {
    result.failures.push_back({NoFiles{FixtureSide::Invalid}});
    return result;
  }
  auto expected = read_expected_findings(rule);
  if (!expected) return std::unexpected(expected.error());
  if (!*expected) {
    result.failures.push_back({ExpectedMissing{}});
    return result;
  }
  if ((*expected)->findings.empty()) {
    result.failures.push_back({ExpectedEmpty{}});
    return result;
  }
  for (const ConformMode& mode : context.modes) {
    auto outcome = run_conform_lint(context, rule_id, mode, *fixtures, FixtureSide::Invalid);
    if (!outcome) return std::unexpected(outcome.error());
    if (auto* failed = std::get_if<ChildFailed>(&*outcome)) {
      result.failures.push_back({std::move(*failed)});
      return result;
    }
    auto& findings = std::get<std::vector<ExpectedDiagnostic>>(*outcome);
    if (findings != (*expected)->findings) {
      result.failures.push_back(
          {InvalidMismatch{mode.name, (*expected)->findings, std::move(findings), (*expected)->linked}});
    }
  }
  return result;
}

// Every rule of the catalog that runs here, through its folder as the catalog's tree opens it.
std::expected<std::vector<RuleResult>, ChainedError> conform_catalog(const ConformContext& context,
                                                                     const CatalogFolder& loaded,
                                                                     const RepositoryTree& catalog) {
  if (context.catalog_copy) {
    if (auto surveyed = survey_fixture_tree(*context.catalog_copy, {}); !surveyed) {
      return std::unexpected(surveyed.error());
    }
  }
  std::vector<RuleResult> results;
  for (const zarvek_catalog::Rule* rule : conform_rules(loaded)) {
    auto folder = catalog.folder(rule_folder_of(*rule));
    if (!folder) return read_error(folder.error());
    auto result = conform_rule(context, rule->id, *folder);
    if (!result) return std::unexpected(result.error());
    results.push_back(std::move(*result));
  }
  return results;
}

}  // namespace

std::expected<ConformCounts, ChainedError> run_rules_conform(const ConformArgs& args) {
  ConformContext context;
  // started again as it was started: through the dynamic loader when it was, so that a bundle
  // that brings its own loader and libraries runs its child as it runs itself
  auto words = platform::own_program_words(reinterpret_cast<const void*>(&run_rules_conform));
  if (!words) return std::unexpected(ChainedError(words.error().message()).wrap("cannot find the zarvek binary"));
  context.executable = words->back();
  context.started_as = std::move(*words);
  context.modes = conform_modes();
  const auto catalog = open_catalog_tree(args.catalog, kCannotRead);
  if (!catalog) return std::unexpected(catalog.error());
  // Loaded as every command loads a catalog, so that what `lint` refuses (a rule folder whose
  // rule.toml cannot be read, a file that does not load) stops this command too, and a problem
  // in a file reached through a link is told by its place.
  const auto loaded = load_catalog_folder(*catalog, args.catalog);
  if (!loaded) return std::unexpected(loaded.error());
  // A project catalog is copied whole into every scratch project, as the child reads it there:
  // its links are followed where `lint` follows them, within the repository that holds it, and
  // what they lead to is copied.
  if (loaded->name) {
    context.catalog_name = loaded->name;
    context.catalog_copy = &*catalog;
  }
  auto results = conform_catalog(context, *loaded, *catalog);
  if (!results) return std::unexpected(results.error());
  ConformCounts counts;
  // The lines quote the rule folders' names and the findings of their fixtures: each stays one
  // line, and no control character of theirs reaches the terminal.
  std::vector<std::string> lines;
  for (const RuleResult& result : *results) {
    ++counts.checked;
    if (result.failures.empty()) {
      ++counts.conforming;
      lines.push_back(fmt::format("ok   {}", platform::reader::one_line(result.rule_id)));
      continue;
    }
    lines.push_back(fmt::format("FAIL {}", platform::reader::one_line(result.rule_id)));
    for (const ConformFailure& failure : result.failures) {
      std::vector<std::string> shown = failure.display_lines();
      shown.front().insert(0, "  ");
      lines.insert(lines.end(), shown.begin(), shown.end());
    }
  }
  lines.push_back(fmt::format("{} of {} rules conform", counts.conforming, counts.checked));
  if (auto printed = zarvek_project::print_output_lines(lines); !printed) return std::unexpected(printed.error());
  return counts;
}

}  // namespace zarvek_authoring

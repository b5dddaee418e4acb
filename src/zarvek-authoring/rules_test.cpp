// `zarvek rules test`: each judgment rule's fixtures copied into a scratch git repository with
// a one-rule rubric, the judge's audit of it, and its verdicts compared with expected.json.
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/io/folder_at.hpp"
#include "platform/process/run_child.hpp"
#include "platform/reader/messages.hpp"
#include "platform/reader/shown_path.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-authoring/catalog_folder.hpp"
#include "zarvek-authoring/export_files.hpp"
#include "zarvek-authoring/fixture_copy.hpp"
#include "zarvek-authoring/judge_verdicts.hpp"
#include "zarvek-authoring/rubric.hpp"
#include "zarvek-authoring/rules_commands.hpp"
#include "zarvek-catalog/readme.hpp"
#include "zarvek-core/cache/result_cache.hpp"
#include "zarvek-ext/timeouts.hpp"
#include "zarvek-project/error_output.hpp"
#include "zarvek-project/project.hpp"
#include "zarvek-project/version.hpp"

namespace zarvek_authoring {

namespace {

namespace fs = std::filesystem;
using platform::ChainedError;
using zarvek_catalog::ImplementationKind;
using zarvek_catalog::Rule;

const fs::path kJudgeRoot = ".zarvek/judge";
constexpr CopyTexts kCopyTexts{"cannot read `{}`", "cannot create `{}`", "cannot copy `{}`"};

using platform::reader::shown_path;
using zarvek_project::print_output_line;
using zarvek_project::print_output_lines;

std::unexpected<ChainedError> fail(std::string message) { return std::unexpected(ChainedError(std::move(message))); }

std::unexpected<ChainedError> system_error(const std::error_code& error, std::string context) {
  return std::unexpected(ChainedError(error.message()).wrap(std::move(context)));
}

bool is_judgment(const Rule& rule) {
  return std::any_of(rule.implementations.begin(), rule.implementations.end(),
                     [](const auto& implementation) { return implementation.kind == ImplementationKind::Judgment; });
}

std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && platform::is_white_space(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t end = i;
    while (end < text.size() && !platform::is_white_space(static_cast<unsigned char>(text[end]))) ++end;
    if (end > i) words.emplace_back(text.substr(i, end - i));
    i = end;
  }
  return words;
}

std::string joined_words(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

std::optional<std::chrono::steady_clock::time_point> child_deadline() {
  return zarvek_ext::deadline_after(zarvek_ext::read_extension_timeouts().start_limit);
}

std::string limit_text() { return zarvek_ext::limit_text(zarvek_ext::read_extension_timeouts().start_limit); }

std::expected<std::vector<const Rule*>, ChainedError> chosen_rules(const CatalogFolder& folder,
                                                                   const std::vector<std::string>& names) {
  std::vector<const Rule*> rules;
  if (names.empty()) {
    for (const Rule& rule : folder.catalog.rules) {
      if (in_catalog_folder(folder, rule) && is_judgment(rule)) rules.push_back(&rule);
    }
    return rules;
  }
  for (const std::string& name : names) {
    const Rule* rule = zarvek_catalog::rule_by_name(folder.catalog, name);
    if (rule == nullptr || !in_catalog_folder(folder, *rule)) {
      return fail(fmt::format("`{}` is not a rule of the catalog", platform::reader::one_line(name)));
    }
    if (!is_judgment(*rule)) return fail(fmt::format("`{}` is not a judgment rule", platform::reader::one_line(name)));
    rules.push_back(rule);
  }
  return rules;
}

std::expected<std::uint64_t, ChainedError> seconds_since_1970() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  if (since.count() < 0) return fail("the system clock is before 1970-01-01T00:00:00Z");
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

std::expected<void, ChainedError> write_one_rule_rubric(const Rule& rule, const std::string& readme_path,
                                                        const platform::FileDescriptor& scratch,
                                                        const fs::path& scratch_path) {
  auto seconds = seconds_since_1970();
  if (!seconds) return std::unexpected(seconds.error());
  const auto& implementation = rule.implementations.front();
  Rubric rubric;
  rubric.compiled_at = compiled_at_text(*seconds);
  rubric.compiled_by = fmt::format("zarvek {}", zarvek_project::kVersion);
  rubric.rules.push_back(RubricRule{RuleSource{readme_path, std::nullopt},
                                    zarvek_catalog::directive_text(rule),
                                    {"valid/**", "invalid/**"},
                                    rule.id,
                                    "model",
                                    &implementation,
                                    implementation.when.value_or(zarvek_catalog::When::Edit)});
  auto folder = open_scratch_folder_below(scratch, scratch_path, ".tolgo");
  if (!folder) return std::unexpected(folder.error());
  if (auto written = platform::write_new_kept_file_at(*folder, "rubric.json", write_rubric_json(rubric)); !written) {
    return std::unexpected(cannot_write_error(scratch_path / ".tolgo" / "rubric.json", written.error()));
  }
  return {};
}

// A child run in the scratch folder starts in it through its descriptor, and carries its loan:
// the folder, private to the runner while the child runs (git works only in a repository of the
// user who runs it, and reads no configuration that another user could have written), is handed
// over once the command is done with it and the child's tree has ended, however the command
// ends.
std::expected<void, ChainedError> git_init(const platform::ScratchFolder& folder, const fs::path& scratch) {
  const platform::ChildCommand command{{"git", "init", "--quiet"}, &folder.fd(), false, false, false, folder.loan()};
  auto run = platform::run_child(command, child_deadline());
  if (!run && run.error().kind == platform::ChildRunError::Kind::TimedOut) {
    return fail(fmt::format("`git init` did not end within {} in `{}`", limit_text(), shown_path(scratch)));
  }
  if (!run) return system_error(run.error().code, "cannot run `git init`");
  if (run->exit_code != 0) return fail(fmt::format("`git init` failed in `{}`", shown_path(scratch)));
  return {};
}

// The judge's verdicts on the fixtures of one rule, from `{words} audit --json valid invalid`.
std::expected<JudgedVerdicts, ChainedError> run_judge_audit(const std::vector<std::string>& words,
                                                            const platform::ScratchFolder& scratch,
                                                            std::string_view rule_id) {
  if (words.empty()) return fail("--tolgo names no command");
  const std::string shown_words = platform::reader::one_line(joined_words(words));
  // run as `git_init` runs
  platform::ChildCommand command{words, &scratch.fd(), true, true, true, scratch.loan()};
  for (const char* argument : {"audit", "--json", "valid", "invalid"}) command.words.emplace_back(argument);
  auto run = platform::run_child(command, child_deadline());
  if (!run && run.error().kind == platform::ChildRunError::Kind::TimedOut) {
    return fail(fmt::format("`{} audit` did not end within {}", shown_words, limit_text()));
  }
  if (!run && run.error().kind == platform::ChildRunError::Kind::TooMuchOutput) {
    return fail(fmt::format("`{} audit` {} and was stopped", shown_words, platform::too_much_output_text(run.error())));
  }
  if (!run) return system_error(run.error().code, fmt::format("cannot run `{}`", shown_words));
  if (run->exit_code != 0 && run->exit_code != 1) {
    const std::string errors = platform::utf8_lossy(run->errors);
    return fail(fmt::format("`{} audit` failed: {}", shown_words,
                            platform::reader::one_line(platform::trim_white_space(errors))));
  }
  auto judged = read_judged_verdicts(run->output, rule_id);
  if (!judged) {
    return std::unexpected(
        ChainedError(judged.error()).wrap(fmt::format("`{} audit --json` printed no report", shown_words)));
  }
  return std::move(*judged);
}

struct TestCounts {
  std::size_t total = 0;
  std::size_t ok = 0;
  bool failed = false;
};

std::expected<void, ChainedError> test_rule(const Rule& rule, const platform::RepositoryTree& catalog,
                                            const std::vector<std::string>& words,
                                            const zarvek_core::CacheFolder& judge_root, TestCounts& counts) {
  const auto when = rule.implementations.empty() ? std::nullopt : rule.implementations.front().when;
  if (rule.implementations.empty() || when.value_or(zarvek_catalog::When::Edit) != zarvek_catalog::When::Edit) {
    return print_output_line(fmt::format("skip {}: tolgo audit judges the rules with `when = \"edit\"` only", rule.id));
  }
  const std::string rule_folder = rule_folder_of(rule);
  const auto folder = catalog.folder(rule_folder);
  if (!folder) return std::unexpected(folder.error().chained("cannot read `{}`"));
  const auto text = folder->read("fixtures/expected.json", platform::kSettingsFileLimit);
  if (!text) return std::unexpected(text.error().chained("cannot read `{}`"));
  auto expected = read_expected_verdicts(text->bytes, text->linked);
  if (!expected) {
    counts.failed = true;
    return print_output_line(fmt::format("FAIL {}: expected.json: {}", rule.id, expected.error()));
  }
  auto fixtures_tree = rule_fixtures_tree(*folder);
  if (!fixtures_tree) return std::unexpected(fixtures_tree.error());
  // a link that leaves the rule's folder is refused before anything is copied
  for (const char* side : {"valid", "invalid"}) {
    if (auto surveyed = survey_fixture_tree(*fixtures_tree, fs::path("fixtures") / side); !surveyed) {
      return std::unexpected(surveyed.error());
    }
  }

  if (auto made = zarvek_core::ensure_cache_dir(judge_root); !made) return std::unexpected(std::move(made.error()));
  // The scratch repository lies in the working folder, and nothing below it that leads
  // elsewhere (a link that a repository ships in `.zarvek/judge`) is followed; each level of it
  // is judged as the judge's folder is. It is the runner's alone until git and the judge have
  // ended; made by root in another user's checkout, it then goes to the owner of the folder that
  // holds it.
  const fs::path scratch = kJudgeRoot / rule.id;
  auto handed = fresh_scratch({{{}, scratch.parent_path()}, judge_root.trust}, scratch.filename().string());
  if (!handed) return std::unexpected(handed.error());
  const platform::FileDescriptor& made = handed->fd();

  CopiedFiles copies;
  for (const char* side : {"valid", "invalid"}) {
    auto side_folder = open_scratch_folder_below(made, scratch, side);
    if (!side_folder) return std::unexpected(side_folder.error());
    if (auto copied = copy_fixture_tree(*fixtures_tree, fs::path("fixtures") / side, *side_folder, scratch / side, side,
                                        copies, kCopyTexts);
        !copied) {
      return copied;
    }
  }
  std::vector<std::string>& fixtures = copies.names;
  std::sort(fixtures.begin(), fixtures.end());

  if (auto written = write_one_rule_rubric(rule, rule_folder + "/README.md", made, scratch); !written) return written;
  if (auto initialised = git_init(*handed, scratch); !initialised) return initialised;

  const std::vector<std::string> problems = expected_verdict_problems(*expected, fixtures);
  if (!problems.empty()) {
    counts.failed = true;
    std::vector<std::string> lines;
    for (const std::string& problem : problems) lines.push_back(fmt::format("FAIL {}: {}", rule.id, problem));
    return print_output_lines(lines);
  }

  auto judged = run_judge_audit(words, *handed, rule.id);
  if (!judged) return std::unexpected(judged.error());
  // Without problems every verdict names a copied fixture, so its file is a fixture's own name
  // and shows nothing else of expected.json, also when that was reached through a link.
  for (const ExpectedVerdict& verdict : expected->verdicts) {
    ++counts.total;
    const auto found = judged->find(verdict.file);
    std::string line;
    if (found == judged->end()) {
      counts.failed = true;
      line = fmt::format("FAIL {} {}: tolgo gave no verdict", rule.id, platform::reader::one_line(verdict.file));
    } else if (const VerdictComparison compared = compare_verdict(verdict, found->second); compared.as_expected) {
      ++counts.ok;
      line = fmt::format("ok   {} {}: {}", rule.id, platform::reader::one_line(verdict.file), compared.text);
    } else {
      counts.failed = true;
      line = fmt::format("FAIL {} {}: {}", rule.id, platform::reader::one_line(verdict.file), compared.text);
    }
    if (auto printed = print_output_line(line); !printed) return printed;
  }
  return {};
}

}  // namespace

std::expected<int, ChainedError> run_rules_test(const TestArgs& args) {
  const auto catalog = open_catalog_tree(args.catalog);
  if (!catalog) return std::unexpected(catalog.error());
  auto folder = load_catalog_folder(*catalog, args.catalog);
  if (!folder) return std::unexpected(folder.error());
  auto rules = chosen_rules(*folder, args.rules);
  if (!rules) return std::unexpected(rules.error());
  const std::vector<std::string> words = split_words(args.tolgo);
  // The scratch repositories are kept in the working folder by the rule of a lint run's cache:
  // in folders of the runner, of root or of a user who controls the working folder, such as the
  // CI user whose checkout root tests. ".zarvek" above them is a folder of the project.
  const zarvek_core::CacheFolder judge_root{{}, kJudgeRoot, zarvek_project::command_trust({}), 1};
  TestCounts counts;
  for (const Rule* rule : *rules) {
    if (auto tested = test_rule(*rule, *catalog, words, judge_root, counts); !tested)
      return std::unexpected(tested.error());
  }
  if (auto printed = print_output_line(fmt::format("{} of {} fixtures as expected", counts.ok, counts.total));
      !printed) {
    return std::unexpected(printed.error());
  }
  return counts.failed ? 1 : 0;
}

}  // namespace zarvek_authoring

// `rules export --format tolgo`: the judgment rules the project runs at edit or turn time, the
// files each applies to once the configuration and the files' "ignore-file" comments are taken
// into account, folded into scope globs, and the rubric file written only when it changes.
#include <fmt/format.h>

#include <chrono>
#include <map>
#include <set>

#include "platform/io/folder_at.hpp"
#include "platform/reader/shown_path.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-authoring/export_files.hpp"
#include "zarvek-authoring/rubric.hpp"
#include "zarvek-authoring/rubric_scope.hpp"
#include "zarvek-catalog/readme.hpp"
#include "zarvek-core/document.hpp"
#include "zarvek-core/file_walk.hpp"
#include "zarvek-core/paths.hpp"
#include "zarvek-core/read_source.hpp"
#include "zarvek-core/suppress/scan_suppressions.hpp"
#include "zarvek-lint/finish_diagnostics.hpp"
#include "zarvek-lint/lint_session.hpp"
#include "zarvek-project/project.hpp"
#include "zarvek-project/version.hpp"

namespace zarvek_authoring {

namespace {

using zarvek_catalog::ImplementationKind;
using zarvek_catalog::Rule;
using zarvek_catalog::When;
using zarvek_core::Diagnostic;

constexpr std::string_view kDefaultRubricFolder = ".tolgo";
constexpr std::string_view kDefaultRubricPath = ".tolgo/rubric.json";

using platform::reader::shown_path;

// A rule of the rubric before its scope is known, with its judgment implementation.
struct SelectedRule {
  const Rule* rule;
  const zarvek_catalog::Implementation* judgment;
  When when;
};

std::vector<SelectedRule> selected_rules(const zarvek_config::ResolvedRules& rules) {
  std::vector<SelectedRule> selected;
  for (const auto& entry : rules.entries) {
    if (!entry.active) continue;
    for (const auto& implementation : entry.rule.implementations) {
      if (implementation.kind != ImplementationKind::Judgment) continue;
      const When when = implementation.when.value_or(When::Edit);
      if (when != When::PullRequest) selected.push_back({&entry.rule, &implementation, when});
      break;
    }
  }
  return selected;
}

std::optional<zarvek_core::AllFilesFilters> walk_filters(const zarvek_lint::SharedRules& rules) {
  auto excludes = zarvek_lint::rule_set_path_filters(rules, zarvek_lint::PathFrame{});
  if (!excludes) return std::nullopt;
  return zarvek_core::AllFilesFilters{
      [excluded = excludes->excluded](std::string_view path, bool is_folder) { return !excluded(path, is_folder); },
      [excluded = excludes->excluded_with_parents](std::string_view path) { return !excluded(path, false); },
  };
}

// The text of a file that the walk found below the open project root, read as `lint` reads a
// walked file: its folders opened from the root one by one and never through a link, the file
// itself judged before it is opened and never through a link, a binary one read no further
// than its first bytes, and any size read whole. None when it cannot be read, is binary or is
// not UTF-8.
std::optional<std::string_view> read_project_file(const platform::FileDescriptor& root, std::string_view path,
                                                  zarvek_core::ReadBuffer& buffer) {
  const std::filesystem::path relative(path);
  const auto folder = platform::open_folder_below(root, relative.parent_path(), false);
  if (!folder) return std::nullopt;
  const zarvek_core::SourceRead read =
      zarvek_core::read_planned_source(zarvek_core::SourcePlan{std::string(path), std::nullopt, true}, folder->fd.get(),
                                       relative.filename().string(), false, buffer);
  const auto* done = std::get_if<zarvek_core::SourceRead::Read>(&read.outcome);
  if (done == nullptr || done->binary || !platform::is_valid_utf8(done->bytes)) return std::nullopt;
  return done->bytes;
}

// The files each selected rule applies to: a provisional whole-file finding per candidate pair,
// less those that the file's suppression comments silence and those that the configuration
// keeps away from the file.
std::map<std::string_view, std::set<std::string>> applicable_files(const zarvek_lint::SharedRules& rules,
                                                                   const std::filesystem::path& root,
                                                                   const std::vector<std::string>& files,
                                                                   const std::vector<SelectedRule>& selected) {
  std::map<std::string_view, std::vector<Diagnostic>> by_file;
  for (const std::string& file : files) {
    const auto language = zarvek_core::language_of_path(file);
    for (const SelectedRule& candidate : selected) {
      if (!rubric_rule_covers(*candidate.rule, language)) continue;
      by_file[file].push_back(
          zarvek_core::file_level_diagnostic(file, candidate.rule->id, zarvek_core::DiagnosticSeverity::Warning, ""));
    }
  }
  const zarvek_core::SuppressionContext context = zarvek_lint::prepare_suppressions(rules);
  const zarvek_core::RuleRan every_rule_ran = [](std::string_view) { return zarvek_core::RuleRun::Ran; };
  std::vector<Diagnostic> remaining;
  // A root that cannot be opened leaves every file unread, so every candidate rule applies.
  const auto opened_root = platform::open_folder(root, platform::FolderAccess::Search);
  zarvek_core::ReadBuffer buffer;
  for (auto& [path, findings] : by_file) {
    const auto text = opened_root ? read_project_file(*opened_root, path, buffer) : std::nullopt;
    if (text) {
      const auto document = zarvek_core::Document::from_bytes(path, *text);
      zarvek_core::scan_suppressions(context, document, every_rule_ran, findings, false);
    }
    std::move(findings.begin(), findings.end(), std::back_inserter(remaining));
  }
  remaining =
      zarvek_lint::finish_diagnostics(std::move(remaining),
                                      zarvek_lint::FindingFilter{std::nullopt, *rules, zarvek_lint::PathFrame{}});
  std::map<std::string_view, std::set<std::string>> applicable;
  for (const SelectedRule& candidate : selected) applicable[candidate.rule->id];
  for (Diagnostic& finding : remaining) {
    const auto rule = applicable.find(finding.rule);
    if (rule != applicable.end()) rule->second.insert(std::move(finding.path));
  }
  return applicable;
}

std::expected<std::string, platform::ChainedError> compilation_time() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  if (since_epoch.count() < 0) {
    return std::unexpected(platform::ChainedError("the system clock is set before 1970-01-01T00:00:00Z"));
  }
  return compiled_at_text(static_cast<std::uint64_t>(seconds));
}

}  // namespace

std::expected<void, platform::ChainedError> export_rubric(const ExportArgs& args) {
  auto project = zarvek_project::load_project(args.project);
  if (!project) return std::unexpected(project.error());
  const std::filesystem::path root = project->config.root;
  const zarvek_lint::SharedRules rules =
      std::make_shared<const zarvek_config::ResolvedRules>(std::move(project->rules));
  const std::vector<std::string> files =
      zarvek_core::walk_all_files(root.string(), walk_filters(rules), project->trust);

  const std::string agents_path = platform::utf8_lossy(args.agents_md.string());
  const auto agents_text = read_text_file(args.agents_md);
  if (!agents_text) return std::unexpected(agents_text.error());
  auto compiled_at = compilation_time();
  if (!compiled_at) return std::unexpected(compiled_at.error());

  const std::vector<SelectedRule> selected = selected_rules(*rules);
  const auto applicable = applicable_files(rules, root, files, selected);
  Rubric rubric;
  rubric.compiled_at = std::move(*compiled_at);
  rubric.compiled_by = fmt::format("{} {}", zarvek_project::kProgramName, zarvek_project::kVersion);
  rubric.sources.push_back(RubricSource{agents_path});
  for (const SelectedRule& candidate : selected) {
    std::vector<std::string> scope = rubric_rule_scope(*candidate.rule, files, applicable.at(candidate.rule->id));
    if (scope.empty()) continue;
    const auto line = rubric_rule_line(*agents_text, *candidate.rule);
    if (!line) {
      return std::unexpected(platform::ChainedError(
          fmt::format("`{}` has no line for `{}`: run `zarvek rules export --format agents-md --output {}` first",
                      shown_path(args.agents_md), candidate.rule->id, shown_path(args.agents_md))));
    }
    rubric.rules.push_back(RubricRule{RuleSource{agents_path, line}, zarvek_catalog::directive_text(*candidate.rule),
                                      std::move(scope), candidate.rule->id, "model", candidate.judgment,
                                      candidate.when});
  }

  // A path the user gave is theirs up to its folder; the default one lies in the working folder,
  // whose ".tolgo" a repository may ship as a link or another user may have made: it is kept as
  // the scratch folders are, readable by the judge but written by nobody else.
  const FileInPlace output =
      args.output ? file_in_place(*args.output)
                  : FileInPlace{{{}, kDefaultRubricFolder}, "rubric.json", kDefaultRubricPath, project->trust};
  // read to be compared, and then written unless checked: a folder passed over is what stops that
  const auto existing = read_back(output, args.check ? "cannot read" : "cannot write");
  if (!existing) return std::unexpected(existing.error());
  if (*existing && rubric_is_up_to_date(**existing, rubric)) return {};
  if (args.check) {
    return std::unexpected(platform::ChainedError(
        fmt::format("`{}` differs from the catalog, the configuration or the `ignore-file` comments of the project: "
                    "run `zarvek rules export --format tolgo`",
                    shown_path(output.path))));
  }
  return replace_in_place(output, write_rubric_json(rubric));
}

}  // namespace zarvek_authoring

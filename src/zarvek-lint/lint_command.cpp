// `zarvek lint`: checks the options, builds the lint session, collects the paths, lints them in
// the way the run needs (walking, keeping the texts, or through the result cache), adds the
// external-configuration notices, finishes and reports the findings, prints the timings and
// turns the outcome into the exit code.
#include "zarvek-lint/lint_command.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "zarvek-core/parallel_lint.hpp"
#include "zarvek-lint/cached_lint.hpp"
#include "zarvek-lint/command_line_extension.hpp"
#include "zarvek-lint/extension_stage.hpp"
#include "zarvek-lint/external_notices.hpp"
#include "zarvek-lint/finish_diagnostics.hpp"
#include "zarvek-lint/judged_findings.hpp"
#include "zarvek-lint/lint_paths.hpp"
#include "zarvek-lint/lint_report_writer.hpp"
#include "zarvek-lint/lint_session.hpp"
#include "zarvek-lint/run_timings.hpp"

namespace zarvek_lint {

namespace {

using zarvek_core::Diagnostic;
using zarvek_core::DiagnosticSeverity;
using zarvek_core::KeptFile;
using zarvek_core::ReadIssue;
using zarvek_core::RunIssue;

// What the linting of one run gave, whichever way it took.
struct LintedFiles {
  std::vector<Diagnostic> findings;
  std::vector<ReadIssue> read_issues;
  std::vector<KeptFile> kept;  // only when `--ext` or extension rules use them
  std::uint64_t files_checked = 0;
};

template <class T>
void append(std::vector<T>& to, std::vector<T>&& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// A folder named with `--cache-dir` is the user's own, links and all; of `--cache`, only the
// path of the project root is, while ".zarvek/cache" inside the project is taken only as real
// folders, never through links that the project's files may have planted, and only when they
// belong to someone the project's searches trust. Made, ".zarvek" is a folder of the project
// (its catalogs live there, for everyone who lints it) and only "cache" is private.
std::optional<zarvek_core::CacheFolder> cache_folder_of(const LintArgs& args, const LintSession& session) {
  if (args.cache_dir) return zarvek_core::CacheFolder{*args.cache_dir, {}};
  if (args.cache) {
    return zarvek_core::CacheFolder{session.root, std::filesystem::path(".zarvek") / "cache",
                                    session.engine.ancestor_trust, 1};
  }
  return std::nullopt;
}

// No cache, no `--ext` and no extension rules: files are linted as the walk finds them, and no
// text outlives the linting of its file.
LintedFiles lint_walking(const LintArgs& args, const LintSession& session, std::string_view base,
                         LintTargets& targets) {
  targets = collect_lint_paths(args, session, base, true);
  auto linted = zarvek_core::lint_files(session.engine, base, targets.files);
  LintedFiles out;
  out.findings = std::move(linted.diagnostics);
  append(out.findings, std::move(targets.walk_findings));
  out.read_issues = std::move(linted.issues);
  append(out.read_issues, std::move(targets.issues));
  out.files_checked = targets.files_checked + linted.files_checked;
  return out;
}

// The texts are kept for `--ext` and the extension rules.
LintedFiles lint_keeping(const LintArgs& args, const LintSession& session, std::string_view base,
                         LintTargets& targets) {
  targets = collect_lint_paths(args, session, base, false);
  auto linted = zarvek_core::lint_files_keeping_text(session.engine, base, targets.files);
  LintedFiles out;
  out.findings = std::move(linted.output.diagnostics);
  out.read_issues = std::move(linted.output.issues);
  append(out.read_issues, std::move(targets.issues));
  out.kept = std::move(linted.files);
  out.files_checked = out.kept.size();
  return out;
}

// `reading`: the cache folder's file, already being read when the folder was known before the
// session.
std::expected<LintedFiles, platform::ChainedError> lint_cached(const LintArgs& args, const LintSession& session,
                                                               std::string_view base, LintTargets& targets,
                                                               const zarvek_core::CacheFolder& cache_folder,
                                                               std::optional<StoredCacheReading> reading) {
  if (!reading) reading = start_reading_result_cache(cache_folder);
  targets = collect_lint_paths(args, session, base, false);
  auto run = lint_with_result_cache(session, args, cache_folder, std::move(*reading), base, targets.files,
                                    args.ext.has_value() || session.has_extension_rules);
  if (!run) return std::unexpected(std::move(run.error()));
  LintedFiles out;
  out.findings = std::move(run->findings);
  out.read_issues = std::move(run->read_issues);
  append(out.read_issues, std::move(targets.issues));
  out.kept = std::move(run->kept);
  out.files_checked = run->files_read;
  return out;
}

// The counters of the run's structural rule set, read once the linting has ended.
ScanCounts engine_scan_counts(const zarvek_core::LintEngine& engine) {
  const zarvek_norvel::ScanCounters& counters = engine.rule_set->counters();
  const auto read = [](const std::atomic<std::uint64_t>& counter) { return counter.load(std::memory_order_relaxed); };
  return ScanCounts{.parsed = read(counters.files_parsed),
                    .skipped = read(counters.files_skipped),
                    .region_files = read(counters.region_files),
                    .region_fallbacks = read(counters.region_fallbacks),
                    .suspect = read(counters.region_suspects),
                    .subtree_skipping = read(counters.subtree_skip_files),
                    .bytes_parsed = read(counters.bytes_parsed),
                    .bytes_passed = read(counters.bytes_past_prefilter)};
}

// What the suppression scan parsed for comments, read once the linting has ended; nothing is
// counted when timing is off.
CommentParseCounts engine_comment_parse_counts(const zarvek_core::LintEngine& engine) {
  if (!engine.timings) return {};
  const zarvek_core::TimingCounters& counters = *engine.timings;
  const auto read = [](const std::atomic<std::uint64_t>& counter) { return counter.load(std::memory_order_relaxed); };
  return CommentParseCounts{.files = read(counters.comment_files),
                            .region_files = read(counters.comment_region_files),
                            .bytes_parsed = read(counters.comment_bytes_parsed),
                            .file_bytes = read(counters.comment_file_bytes)};
}

int exit_code(const LintArgs& args, const std::vector<Diagnostic>& findings, const std::vector<RunIssue>& issues) {
  if (!issues.empty()) return 2;
  if (args.exit_zero) return 0;
  const bool has_error = std::any_of(findings.begin(), findings.end(), [](const Diagnostic& finding) {
    return finding.severity == DiagnosticSeverity::Error;
  });
  return has_error ? 1 : 0;
}

}  // namespace

std::expected<int, platform::ChainedError> run_lint(const LintArgs& args) {
  if (args.statistics && (args.output_format == zarvek_project::OutputFormat::Sarif ||
                          args.output_format == zarvek_project::OutputFormat::Github)) {
    return std::unexpected(platform::ChainedError(
        fmt::format("--statistics works with the text and json output formats, not {}", name_of(args.output_format))));
  }
  const auto started = std::chrono::steady_clock::now();
  // A cache folder named on the command line is read while the session is built.
  std::optional<StoredCacheReading> cache_reading;
  if (args.cache_dir && !args.judged)
    cache_reading = start_reading_result_cache(zarvek_core::CacheFolder{*args.cache_dir, {}});
  // what the run walks or names; judged findings name files that no walk found
  std::vector<std::filesystem::path> walked;
  if (!args.judged) walked = args.paths.empty() ? std::vector<std::filesystem::path>{"."} : args.paths;
  auto built = build_lint_session(args, walked);
  if (!built) return std::unexpected(std::move(built.error()));
  built->engine.scan_issues = std::make_unique<zarvek_core::ScanIssueLog>();
  const LintSession& session = *built;
  if (args.judged) {
    return report_judged_findings(*args.judged, args, session);
  }

  std::error_code cwd_error;
  const auto working_folder = std::filesystem::current_path(cwd_error);
  if (cwd_error) return std::unexpected(platform::ChainedError(cwd_error.message()));
  const std::string base = working_folder.string();
  const auto cache_folder = cache_folder_of(args, session);

  LintTargets targets;
  LintedFiles linted;
  if (cache_folder) {
    auto cached = lint_cached(args, session, base, targets, *cache_folder, std::move(cache_reading));
    if (!cached) return std::unexpected(std::move(cached.error()));
    linted = std::move(*cached);
  } else if (args.ext || session.has_extension_rules) {
    linted = lint_keeping(args, session, base, targets);
  } else {
    linted = lint_walking(args, session, base, targets);
  }
  if (args.timings) {
    print_scan_counters(engine_scan_counts(session.engine));
    print_comment_parse(engine_comment_parse_counts(session.engine));
  }

  std::stable_sort(linted.read_issues.begin(), linted.read_issues.end(),
                   [](const ReadIssue& a, const ReadIssue& b) { return a.path < b.path; });
  std::vector<Diagnostic> findings = take_file_findings(linted.read_issues, session.io_error_active);
  std::vector<RunIssue> issues;
  for (auto& issue : linted.read_issues) issues.push_back(RunIssue::from_read_issue(std::move(issue)));
  append(issues, session.engine.scan_issues->take());

  append(findings, std::move(linted.findings));
  if (args.ext) {
    auto run = run_command_line_extension(*args.ext, linted.kept, args.batch, args.timings);
    append(findings, std::move(run.findings));
    if (run.issue) issues.push_back(std::move(*run.issue));
  }
  if (session.has_extension_rules) {
    auto stage = run_extension_rules(session, args, linted.kept);
    append(findings, std::move(stage.findings));
    append(issues, std::move(stage.issues));
  }
  append(findings, std::move(targets.argument_findings));
  append(findings, external_config_notices(session));
  auto finished = finish_session_findings(session, std::move(findings));

  auto written = write_lint_report(args.statistics, args.output_format, session.rules->entries, finished, issues);
  if (!written) return std::unexpected(std::move(written.error()));
  if (args.timings) {
    print_rule_timings(zarvek_core::engine_timings(session.engine));
    print_run_total(std::chrono::steady_clock::now() - started, linted.files_checked, finished.size());
  }
  return exit_code(args, finished, issues);
}

}  // namespace zarvek_lint

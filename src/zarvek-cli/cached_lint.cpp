// Linting with the result cache.
#include "zarvek-cli/cached_lint.hpp"

#include "platform/pool/worker_pool.hpp"
#include "zarvek-cli/error_output.hpp"
#include "zarvek-cli/run_timings.hpp"
#include "zarvek-cli/version.hpp"
#include "zarvek-core/cache/cache_key.hpp"

namespace zarvek_cli {

namespace {

// The form of the cached findings; changes whenever a finding's fields change meaning.
constexpr std::string_view kDiagnosticForm = "diagnostic-v2";

// What a worker gives back for one file. `hit` is kept apart because empty findings are a valid
// result of both a hit and a miss.
struct FileOutcome {
  std::string key;
  std::vector<zarvek_core::Diagnostic> findings;
  bool hit = false;
};

}  // namespace

// Covers what the files of a run share: versions, switches and rule texts. A file's own path and
// bytes go into its entry key in `lint_files_cached`.
std::expected<std::string, platform::ChainedError> result_cache_fingerprint(
    const LintSession& session, const std::optional<std::filesystem::path>& extra_rules) {
  zarvek_core::RunFingerprint key;
  key.add(kVersion);
  key.add(kDiagnosticForm);
  key.add(session.norvel_enabled ? "1" : "0");
  key.add(session.fingerprint);
  for (const auto& source : norvel_rule_sources(session.rules->entries)) {
    key.add(source.text);
    // An absent prefilter and an empty one are different rules.
    key.add(source.prefilter ? std::string("1").append(*source.prefilter) : std::string("0"));
  }
  // The extra rule files are listed only while norvel is enabled. If that fails there is no
  // fingerprint, and `lint_with_result_cache` returns the error before it lints.
  if (session.norvel_enabled) {
    auto texts = list_extra_rule_files(extra_rules);
    if (!texts) return std::unexpected(std::move(texts.error()));
    for (const auto& text : *texts) key.add(text);
  }
  return key.finish();
}

CachedLint lint_files_cached(const LintSession& session, std::span<const zarvek_core::KeptFile> files,
                             zarvek_core::ResultCache& cache) {
  const auto& engine = session.engine;
  // The workers only read these entries; the new ones are stored after the map has finished.
  const auto& stored = cache.entries;
  auto outcomes = platform::WorkerPool::process().map<FileOutcome>(files.size(), [&](std::size_t index, std::size_t) {
    const auto& file = files[index];
    FileOutcome outcome{zarvek_core::cache_file_key(file.path, file.bytes), {}, false};
    if (const auto found = stored.find(outcome.key); found != stored.end()) {
      outcome.findings = found->second;
      // A file for which no rules are selected keeps empty findings, and is still stored and
      // counted as a miss.
      outcome.hit = true;
    } else if (const auto selection = zarvek_core::rule_selection_for_path(engine, file.path)) {
      outcome.findings = zarvek_core::lint_bytes(engine, file.path, file.bytes, *selection);
    }
    return outcome;
  });
  CachedLint result;
  zarvek_core::CacheEntries entries;
  for (auto& outcome : outcomes) {
    (outcome.hit ? result.hits : result.misses) += 1;
    // Copied here before the next statement moves the findings into the entries; the other order
    // would add nothing to the result.
    result.findings.insert(result.findings.end(), outcome.findings.begin(), outcome.findings.end());
    entries.insert_or_assign(std::move(outcome.key), std::move(outcome.findings));
  }
  // Replaces the old entries whole, so those of files outside this run are dropped.
  cache.entries = std::move(entries);
  return result;
}

std::expected<std::vector<zarvek_core::Diagnostic>, platform::ChainedError> lint_with_result_cache(
    const LintSession& session, const LintArgs& args, const std::filesystem::path& cache_folder,
    std::span<const zarvek_core::KeptFile> files) {
  auto key = result_cache_fingerprint(session, args.extra_rules);
  if (!key) return std::unexpected(std::move(key.error()));
  auto cache = zarvek_core::open_result_cache(cache_folder, *key);
  auto linted = lint_files_cached(session, files, cache);
  // Saving is tried only once the folder is there. Either failure ends in a warning, and the
  // findings are still returned.
  auto saved = zarvek_core::ensure_cache_dir(cache_folder);
  if (saved) saved = zarvek_core::save_result_cache(cache);
  if (!saved) print_warning("the result cache was not saved: " + saved.error().display());
  if (args.timings) print_cache_counts(linted.hits, linted.misses);
  return std::move(linted.findings);
}

}  // namespace zarvek_cli

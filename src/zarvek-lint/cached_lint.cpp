// Linting with the result cache.
#include "zarvek-lint/cached_lint.hpp"

#include <algorithm>
#include <iterator>

#include "platform/pool/worker_pool.hpp"
#include "platform/thread/thread_start.hpp"
#include "zarvek-core/cache/cache_key.hpp"
#include "zarvek-lint/run_timings.hpp"
#include "zarvek-project/error_output.hpp"
#include "zarvek-project/version.hpp"

namespace zarvek_lint {

namespace {

// The form of the cached findings; changes whenever a finding's fields change meaning.
constexpr std::string_view kDiagnosticForm = "diagnostic-v2";

struct FileOutcome {
  const std::vector<zarvek_core::Diagnostic>* stored = nullptr;  // a hit's entry
  std::vector<zarvek_core::Diagnostic> findings;                 // a copy of it, or a miss's fresh findings
};

// Whether the hits name every one of the `count` stored entries (each hit names one of them).
bool every_entry_hit(const std::vector<FileOutcome>& outcomes, std::size_t count) {
  std::vector<const void*> named;
  named.reserve(outcomes.size());
  for (const auto& outcome : outcomes) {
    if (outcome.stored != nullptr) named.push_back(outcome.stored);
  }
  std::sort(named.begin(), named.end());
  return static_cast<std::size_t>(std::unique(named.begin(), named.end()) - named.begin()) == count;
}

}  // namespace

std::expected<std::string, platform::ChainedError> result_cache_fingerprint(
    const LintSession& session, const std::optional<std::filesystem::path>& extra_rules) {
  zarvek_core::RunFingerprint key;
  key.add(zarvek_project::kVersion);
  key.add(kDiagnosticForm);
  key.add(session.norvel_enabled ? "1" : "0");
  key.add(session.fingerprint);
  for (const auto& source : norvel_rule_sources(session.rules->entries)) {
    key.add(source.text);
    // An absent prefilter and an empty one are different rules.
    key.add(source.prefilter ? std::string("1").append(*source.prefilter) : std::string("0"));
  }
  if (session.norvel_enabled) {
    auto files = list_extra_rule_files(extra_rules);
    if (!files) return std::unexpected(std::move(files.error()));
    for (const auto& file : *files) key.add(file.text);
  }
  return key.finish();
}

CachedLint lint_files_cached(const LintSession& session, std::span<const zarvek_core::KeyedFile> files,
                             zarvek_core::ResultCache& cache) {
  const auto& engine = session.engine;
  auto& stored = cache.entries;
  // The workers only read the stored entries, copying a hit's findings for the output (in
  // parallel, as a warm run's findings are mostly such copies); a miss is linted from the
  // bytes kept for it.
  auto outcomes = platform::WorkerPool::process().map<FileOutcome>(files.size(), [&](std::size_t index, std::size_t) {
    const auto& [file, key] = files[index];
    FileOutcome outcome;
    if (const auto found = stored.find(key); found != stored.end()) {
      outcome.stored = &found->second;
      outcome.findings = found->second;
    } else if (const auto selection = zarvek_core::rule_selection_for_path(engine, file.path)) {
      outcome.findings = zarvek_core::lint_content(engine, file.path, file.bytes, file.binary, *selection);
    }
    return outcome;
  });
  CachedLint result;
  std::size_t total = 0;
  for (const auto& outcome : outcomes) total += outcome.findings.size();
  result.findings.reserve(total);
  for (auto& outcome : outcomes) {
    auto& findings = outcome.findings;
    if (outcome.stored != nullptr) {
      ++result.hits;
      std::move(findings.begin(), findings.end(), std::back_inserter(result.findings));
    } else {
      ++result.misses;
      result.findings.insert(result.findings.end(), findings.begin(), findings.end());
    }
  }
  // Every file answered and every stored entry listed: the entries stay as they are, and the
  // file, when they came from it, still holds them.
  if (result.misses == 0 && every_entry_hit(outcomes, stored.size())) return result;
  // The new entries, in the order of the files: a hit's stored list moves over as it is (a
  // second listing of the same file finds it moved already), a miss's findings are inserted,
  // the later of two listings replacing the earlier.
  zarvek_core::CacheEntries entries;
  entries.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (outcomes[i].stored != nullptr) {
      if (auto node = stored.extract(files[i].key)) entries.insert(std::move(node));
    } else if (!engine.scan_issues || !engine.scan_issues->names(files[i].file.path)) {
      // a file whose scan met a run issue is linted again next time, so that it is reported again
      entries.insert_or_assign(files[i].key, std::move(outcomes[i].findings));
    }
  }
  cache.entries = std::move(entries);
  cache.entries_saved = false;
  return result;
}

std::optional<zarvek_core::StoredCache> StoredCacheReading::get() {
  if (!reader_.joinable()) return zarvek_core::read_stored_cache(folder_);
  reader_.join();
  return std::move(*read_);
}

StoredCacheReading start_reading_result_cache(const zarvek_core::CacheFolder& cache_folder) {
  StoredCacheReading reading;
  reading.folder_ = cache_folder;
  reading.read_ = std::make_unique<std::optional<zarvek_core::StoredCache>>();
  auto reader = platform::start_thread(
      [read = reading.read_.get(), folder = cache_folder] { *read = zarvek_core::read_stored_cache(folder); });
  if (reader) reading.reader_ = std::move(*reader);
  return reading;
}

std::expected<CachedRun, platform::ChainedError> lint_with_result_cache(
    const LintSession& session, const LintArgs& args, const zarvek_core::CacheFolder& cache_folder,
    StoredCacheReading reading, std::string_view base, std::span<const zarvek_core::LintPath> paths, bool keep_texts) {
  auto key = result_cache_fingerprint(session, args.extra_rules);
  if (!key) return std::unexpected(std::move(key.error()));
  auto cache = zarvek_core::result_cache_of(cache_folder, *key, reading.get());
  // Only a miss is linted, so only a miss's bytes are kept, unless the stages after linting
  // need every text.
  auto read = zarvek_core::read_files(session.engine, base, paths, [&](std::string_view file_key) {
    return keep_texts || !cache.entries.contains(file_key);
  });
  auto linted = lint_files_cached(session, read.files, cache);
  if (auto saved = zarvek_core::save_result_cache(cache); !saved) {
    zarvek_project::print_warning(std::move(saved.error()).wrap("the result cache was not saved"));
  }
  if (args.timings) print_cache_counts(linted.hits, linted.misses);
  CachedRun run{std::move(linted.findings), std::move(read.issues), {}, read.files.size()};
  if (keep_texts) {
    run.kept.reserve(read.files.size());
    for (auto& file : read.files) run.kept.push_back(std::move(file.file));
  }
  return run;
}

}  // namespace zarvek_lint

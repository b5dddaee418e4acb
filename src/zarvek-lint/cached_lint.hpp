// The cached way of a lint run: the run-wide key of the result cache (the program's version,
// the configuration fingerprint, the texts of the structural rules), the cache opened with it,
// only the files it does not answer linted, and the cache saved for the next run.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/chained_error.hpp"
#include "zarvek-core/cache/result_cache.hpp"
#include "zarvek-core/parallel_lint.hpp"
#include "zarvek-lint/lint_args.hpp"
#include "zarvek-lint/lint_session.hpp"

namespace zarvek_lint {

// 64 hexadecimal digits; changes with the version, `--no-norvel`, the configuration
// fingerprint, a structural rule's text or prefilter and, with structural rules on, an
// `--extra-rules` file. Fails when the extra rule files cannot be read.
std::expected<std::string, platform::ChainedError> result_cache_fingerprint(
    const LintSession& session, const std::optional<std::filesystem::path>& extra_rules);

// The findings of every file, a hit's from the cache and a miss's freshly made from the bytes
// its reading kept, in the order of the files; the cache's entries become this run's.
struct CachedLint {
  std::vector<zarvek_core::Diagnostic> findings;
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
};
CachedLint lint_files_cached(const LintSession& session, std::span<const zarvek_core::KeyedFile> files,
                             zarvek_core::ResultCache& cache);

// The stored cache of a run's cache folder being read and parsed on a thread of its own, from
// as soon as the folder is known: the run builds its session and walks its paths meanwhile.
// Where the system refuses that thread, the file is read when it is waited for.
class StoredCacheReading {
 public:
  // What was read; waits for the thread that reads it, if any. Called once.
  std::optional<zarvek_core::StoredCache> get();

 private:
  friend StoredCacheReading start_reading_result_cache(const zarvek_core::CacheFolder& cache_folder);
  zarvek_core::CacheFolder folder_;
  // where the thread puts what it read: apart, so that the reading may move meanwhile
  std::unique_ptr<std::optional<zarvek_core::StoredCache>> read_;
  std::jthread reader_;  // none where the system refused it; joined before `read_` goes
};
StoredCacheReading start_reading_result_cache(const zarvek_core::CacheFolder& cache_folder);

// The rest of the cached way over the paths of a run: the cache is opened with the run-wide
// key once its reading is done (an error of the key ends the command), before the files are
// read, so that reading keeps the bytes of the misses only (of every file with `keep_texts`,
// for the stages after linting); a cache that cannot be saved is a warning only.
struct CachedRun {
  std::vector<zarvek_core::Diagnostic> findings;
  std::vector<zarvek_core::ReadIssue> read_issues;  // in the order of the paths
  std::vector<zarvek_core::KeptFile> kept;          // every file read, with its bytes; only with `keep_texts`
  std::uint64_t files_read = 0;
};
std::expected<CachedRun, platform::ChainedError> lint_with_result_cache(
    const LintSession& session, const LintArgs& args, const zarvek_core::CacheFolder& cache_folder,
    StoredCacheReading reading, std::string_view base, std::span<const zarvek_core::LintPath> paths, bool keep_texts);

}  // namespace zarvek_lint

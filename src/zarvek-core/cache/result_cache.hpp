// ResultCache: the findings of the files of the last run, keyed by each file's path and
// bytes, kept in "lint-cache.json" in the cache folder together with the fingerprint of the
// run. A cache that cannot be read is empty; a cache that cannot be saved is an error that the
// caller reports as a warning. Calling order in a run: open, lint once, save once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/chained_error.hpp"
#include "platform/io/search_trust.hpp"
#include "zarvek-core/cache/cache_file.hpp"

namespace zarvek_core {

inline constexpr std::string_view kCacheFileName = "lint-cache.json";

// The largest cache file read: many times the cache of a project of a million files. A larger
// one cannot be a cache that this program wrote for a real project (a file committed in its
// place, say), and is dropped unread, as a cache of another fingerprint is dropped.
inline constexpr std::uint64_t kCacheFileLimit = std::uint64_t{128} << 20;

// The cache folder in two parts. `trusted` is the user's own path, whose links are followed:
// the project root as the run found it, or a folder named with `--cache-dir`. `guarded` lies
// below it inside a tree that anyone may have written (".zarvek/cache" of the project), a kept
// place (platform/io/write_place.hpp): each of its components is refused when it is a symbolic
// link, so a planted link cannot send the cache's writes elsewhere, and passed over (with the
// trust's warning) when it belongs to a user whom `trust` does not admit or every user may
// write to it, so that a cache folder another user made or can change is neither read nor
// written. Nor is any of it made or kept in a folder whose owner the trust would not let hold
// the cache (the project root of another user, when the linted tree is not theirs), where that
// user could read the paths and findings of the run. What is made of it is private (but the
// group's, where it is made in a folder shared with its group), its files are written by nobody
// else, and what root makes in a folder of another user is that user's from the start. The
// first `project_levels` levels of `guarded` are folders of the project (".zarvek", where its
// catalogs live): judged alike, but made, when missing, as folders of the project, which others
// may read (platform::KeptPlace).
// Either part may be empty; an empty `trusted` is the working folder.
struct CacheFolder {
  std::filesystem::path trusted;
  std::filesystem::path guarded;
  platform::SearchTrust trust{};
  std::size_t project_levels = 0;

  // The whole folder, as messages show it.
  std::filesystem::path path() const;
};

struct ResultCache {
  CacheFolder folder;          // the cache folder
  std::filesystem::path path;  // the cache folder joined with "lint-cache.json"
  std::string fingerprint;     // the one given to `open_result_cache`
  CacheEntries entries;        // loaded only when the stored fingerprint is this one
  // The cache file holds exactly `entries` under `fingerprint`: set when they were loaded from
  // it, kept by a lint pass that answered every file from them and dropped none.
  bool entries_saved = false;
};

// Never fails and prints nothing: a missing, unreadable, malformed or foreign cache file (or
// one reached through a symbolic link, or one larger than `kCacheFileLimit`) gives no entries.
ResultCache open_result_cache(const CacheFolder& folder, std::string_view fingerprint);

// The two halves of `open_result_cache`, for a caller that reads the file before it knows the
// fingerprint: the stored cache as read (none when the file is missing, unreadable, malformed
// or reached through a link; nothing is printed), then the cache of the run from it, holding
// its entries only when they were stored under `fingerprint`.
std::optional<StoredCache> read_stored_cache(const CacheFolder& folder);
ResultCache result_cache_of(const CacheFolder& folder, std::string_view fingerprint, std::optional<StoredCache> stored);

// Writes the cache's fingerprint and entries to a temporary file in the cache folder and
// renames it over "lint-cache.json": readers see the old file or the new one, never a part. A
// cache folder passed over is not written, and that is no error (the trust warned).
// "cannot write {}" with the cache path wraps the system's error; the temporary file is removed.
// A cache whose file already holds its entries is left as it is: rewriting it would give the
// same cache, only the members of "entries" perhaps in another order.
std::expected<void, platform::ChainedError> save_result_cache(const ResultCache& cache);

// Makes the folder with its parents; a folder that did not exist gets a ".gitignore" of "*\n".
// Components of its guarded part that are symbolic links are refused rather than followed,
// and an empty path (the working folder) is refused rather than written into. A component
// passed over is "cannot use {folder}" around `platform::passed_over_error`; a folder on the
// way that is there but refused this process is "cannot use {folder}" (or, when nothing could be
// made in it, "cannot create {folder}") around `platform::shut_out_error`.
std::expected<void, platform::ChainedError> ensure_cache_dir(const CacheFolder& folder);

}  // namespace zarvek_core

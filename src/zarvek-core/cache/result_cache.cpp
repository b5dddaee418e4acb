// Opening and saving the result cache, and its folder.
#include "zarvek-core/cache/result_cache.hpp"

#include <variant>

#include <fmt/format.h>

#include "platform/io/folder_at.hpp"
#include "platform/io/write_place.hpp"
#include "platform/read_file.hpp"
#include "platform/reader/shown_path.hpp"

namespace zarvek_core {

namespace {

using platform::reader::shown_path;

constexpr std::string_view kGitignore = ".gitignore";

platform::ChainedError os_error(std::string context, const std::error_code& error) {
  return platform::ChainedError(error.message()).wrap(std::move(context));
}

// The cache folder: its trusted part as the system resolves it (made with its parents when
// `create`), then its guarded part, each level of it judged, and made private below the
// folders of the project.
std::expected<platform::OpenedFolder, platform::PlaceError> open_cache_folder(const CacheFolder& folder, bool create) {
  return platform::open_kept_place(
      {{folder.trusted, folder.guarded}, folder.trust, platform::kPrivateFolderMode, folder.project_levels}, create);
}

// The cache folder, made when missing; a new folder gets its ".gitignore". The reason when a
// folder on the way was passed over.
std::expected<std::variant<platform::FileDescriptor, platform::PassedOver>, platform::ChainedError> open_cache_dir(
    const CacheFolder& folder) {
  const std::filesystem::path path = folder.path();
  if (path.empty()) {
    return std::unexpected(
        platform::ChainedError("an empty path names the working folder, which is never the cache folder")
            .wrap("cannot create the cache folder"));
  }
  auto opened = open_cache_folder(folder, true);
  if (!opened) {
    const platform::PlaceError& error = opened.error();
    if (error.passed_over != platform::PassedOver::No) return error.passed_over;
    if (error.is_link()) {
      return std::unexpected(
          platform::ChainedError(fmt::format("`{}` is a symbolic link, which is not followed", shown_path(error.at)))
              .wrap(fmt::format("cannot create {}", shown_path(path))));
    }
    // a folder that is there and refused us is not one that could not be made (nor is one passed
    // over, in `ensure_cache_dir`)
    if (error.shut) {
      return std::unexpected(
          platform::shut_out_error(error).wrap(fmt::format("{} {}", error.shut->cannot(), shown_path(path))));
    }
    return std::unexpected(os_error(fmt::format("cannot create {}", shown_path(path)), error.code));
  }
  if (!opened->existed) {
    auto written = platform::write_new_kept_file_at(opened->fd, kGitignore, "*\n");
    // Another run that made the folder at the same time wrote it first: that is the same file.
    if (!written && written.error() != std::errc::file_exists) {
      return std::unexpected(os_error(fmt::format("cannot write {}", shown_path(path / kGitignore)), written.error()));
    }
  }
  return std::move(opened->fd);
}

}  // namespace

std::filesystem::path CacheFolder::path() const {
  if (guarded.empty()) return trusted;
  if (trusted.empty()) return guarded;
  return trusted / guarded;
}

std::optional<StoredCache> read_stored_cache(const CacheFolder& folder) {
  if (folder.path().empty()) return std::nullopt;
  auto opened = open_cache_folder(folder, false);
  if (!opened) return std::nullopt;
  // a file too large to be a cache is refused before any of it is read
  auto bytes = platform::read_whole_file_at(opened->fd.get(), kCacheFileName, kCacheFileLimit);
  if (!bytes) return std::nullopt;
  return read_cache_json(*bytes);
}

ResultCache result_cache_of(const CacheFolder& folder, std::string_view fingerprint,
                            std::optional<StoredCache> stored) {
  ResultCache cache{folder, folder.path() / kCacheFileName, std::string(fingerprint), {}};
  if (stored && stored->fingerprint == fingerprint) {
    cache.entries = std::move(stored->entries);
    cache.entries_saved = true;
  }
  return cache;
}

ResultCache open_result_cache(const CacheFolder& folder, std::string_view fingerprint) {
  return result_cache_of(folder, fingerprint, read_stored_cache(folder));
}

std::expected<void, platform::ChainedError> save_result_cache(const ResultCache& cache) {
  if (cache.entries_saved) return {};
  auto opened = open_cache_dir(cache.folder);
  if (!opened) return std::unexpected(std::move(opened.error()));
  const auto* folder = std::get_if<platform::FileDescriptor>(&*opened);
  if (folder == nullptr) return {};
  platform::remove_stale_temporaries_at(*folder, kCacheFileName);
  auto written =
      platform::replace_kept_file_at(*folder, kCacheFileName, write_cache_json(cache.fingerprint, cache.entries));
  if (!written)
    return std::unexpected(os_error(fmt::format("cannot write {}", shown_path(cache.path)), written.error()));
  return {};
}

std::expected<void, platform::ChainedError> ensure_cache_dir(const CacheFolder& folder) {
  auto opened = open_cache_dir(folder);
  if (!opened) return std::unexpected(std::move(opened.error()));
  if (const auto* passed_over = std::get_if<platform::PassedOver>(&*opened)) {
    return std::unexpected(
        platform::passed_over_error(*passed_over).wrap(fmt::format("cannot use {}", shown_path(folder.path()))));
  }
  return {};
}

}  // namespace zarvek_core

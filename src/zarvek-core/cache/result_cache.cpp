// Opening and saving the result cache, and its folder.
#include "zarvek-core/cache/result_cache.hpp"

#include <cerrno>

#include <fmt/format.h>

#include "platform/io/folder_at.hpp"

namespace zarvek_core {

namespace {

constexpr std::string_view kGitignore = ".gitignore";

platform::ChainedError os_error(std::string context, const std::error_code& error) {
  return platform::ChainedError(error.message()).wrap(std::move(context));
}

// The cache folder, made when missing; a new folder gets its ".gitignore".
std::expected<platform::FileDescriptor, platform::ChainedError> open_cache_dir(const std::filesystem::path& folder) {
  if (folder.empty()) {
    return std::unexpected(
        platform::ChainedError("an empty path names the working folder, which is never the cache folder")
            .wrap("cannot create the cache folder"));
  }
  auto opened = platform::open_folder_no_follow(folder, true);
  if (!opened) {
    if (opened.error() == std::errc::too_many_symbolic_link_levels) {
      return std::unexpected(
          platform::ChainedError("a component of it is a symbolic link, which the cache does not follow")
              .wrap(fmt::format("cannot create {}", folder.string())));
    }
    return std::unexpected(os_error(fmt::format("cannot create {}", folder.string()), opened.error()));
  }
  if (!opened->existed) {
    auto written = platform::write_new_file_at(opened->fd, kGitignore, "*\n");
    // Another run that made the folder at the same time wrote it first: that is the same file.
    if (!written && written.error() != std::errc::file_exists) {
      return std::unexpected(os_error(fmt::format("cannot write {}", (folder / kGitignore).string()), written.error()));
    }
  }
  return std::move(opened->fd);
}

}  // namespace

std::optional<StoredCache> read_stored_cache(const std::filesystem::path& folder) {
  if (folder.empty()) return std::nullopt;
  auto opened = platform::open_folder_no_follow(folder, false);
  if (!opened) return std::nullopt;
  auto bytes = platform::read_regular_file_at(opened->fd, kCacheFileName);
  if (!bytes) return std::nullopt;
  return read_cache_json(*bytes);
}

ResultCache result_cache_of(const std::filesystem::path& folder, std::string_view fingerprint,
                            std::optional<StoredCache> stored) {
  ResultCache cache{folder, folder / kCacheFileName, std::string(fingerprint), {}};
  if (stored && stored->fingerprint == fingerprint) {
    cache.entries = std::move(stored->entries);
    cache.entries_saved = true;
  }
  return cache;
}

ResultCache open_result_cache(const std::filesystem::path& folder, std::string_view fingerprint) {
  return result_cache_of(folder, fingerprint, read_stored_cache(folder));
}

std::expected<void, platform::ChainedError> save_result_cache(const ResultCache& cache) {
  if (cache.entries_saved) return {};
  auto folder = open_cache_dir(cache.folder);
  if (!folder) return std::unexpected(std::move(folder.error()));
  auto written = platform::replace_file_at(*folder, kCacheFileName, write_cache_json(cache.fingerprint, cache.entries));
  if (!written) return std::unexpected(os_error(fmt::format("cannot write {}", cache.path.string()), written.error()));
  return {};
}

std::expected<void, platform::ChainedError> ensure_cache_dir(const std::filesystem::path& folder) {
  auto opened = open_cache_dir(folder);
  if (!opened) return std::unexpected(std::move(opened.error()));
  return {};
}

}  // namespace zarvek_core

// Resolving links and comparing resolved paths.
#include "platform/io/resolved_path.hpp"

#include <algorithm>
#include <system_error>

namespace platform {

std::optional<std::filesystem::path> resolved_path(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::canonical(path, error);
  if (error) return std::nullopt;
  return resolved;
}

bool lies_under(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const auto [end, _] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

bool resolves_under(const std::filesystem::path& path, std::span<const std::filesystem::path> folders) {
  const auto resolved = resolved_path(path);
  if (!resolved) return false;
  return std::any_of(folders.begin(), folders.end(), [&](const std::filesystem::path& folder) {
    const auto resolved_folder = resolved_path(folder);
    return resolved_folder && lies_under(*resolved, *resolved_folder);
  });
}

}  // namespace platform

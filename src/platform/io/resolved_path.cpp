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

}  // namespace platform

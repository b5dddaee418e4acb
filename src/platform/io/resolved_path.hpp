// Where a path really leads, every symbolic link on it resolved, and whether it stays inside a
// folder: files found in a project are read only where their links keep them inside it, so
// that a link planted in a repository cannot bring another file's bytes (the environment, a
// credentials file) into the program's output.
#pragma once

#include <filesystem>
#include <optional>

namespace platform {

// The absolute path with every link resolved; none when some part of it does not exist or
// cannot be looked at.
std::optional<std::filesystem::path> resolved_path(const std::filesystem::path& path);

// Whether the parts of `folder` begin the parts of `path` (the folder itself counts), both
// compared as written.
bool lies_under(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace platform

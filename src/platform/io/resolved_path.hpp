// Where a path really leads, every symbolic link on it resolved, and whether it stays inside a
// folder: files found in a project are read only where their links keep them inside it, so
// that a link planted in a repository cannot bring another file's bytes (the environment, a
// credentials file) into the program's output. And where a ".." climbs to: the system climbs
// from the folder a link leads to, not from the folder that holds the link.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The absolute path with every link resolved; none when some part of it does not exist or
// cannot be looked at.
std::optional<std::filesystem::path> resolved_path(const std::filesystem::path& path);

// Whether the parts of `folder` begin the parts of `path` (the folder itself counts), both
// compared as written.
bool lies_under(const std::filesystem::path& path, const std::filesystem::path& folder);

// `path` with its ".." components taken as the system takes them when it opens the path: a ".."
// right after a part that is a symbolic link climbs from where the link leads, so that link is
// first replaced by its target (read relative to the folder that holds it, and an absolute
// target starting the path afresh), and the same holds inside that target; a ".." after any
// other part drops it, as its text says. No other link is resolved, so the parts that no ".."
// climbs out of keep their spelling. The result has no "." or empty parts and no ".." but
// those a relative path begins with; a path without ".." is given back as it is. A relative
// path is looked at from the process's working folder. At most 40 links are replaced, as the
// system follows at most that many; past them a ".." drops the part before it.
std::string climbed_as_read(std::string_view path);

}  // namespace platform

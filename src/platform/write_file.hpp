// Writing a whole file at once, with the system's error when it cannot be created or written.
#pragma once

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform {

// Creates the file at `path` (mode 0666 under the umask) or empties the one there, then writes
// `text` to it. A symbolic link at `path` is followed. On failure the file may hold part of it.
std::expected<void, std::error_code> write_whole_file(const std::filesystem::path& path, std::string_view text);

}  // namespace platform

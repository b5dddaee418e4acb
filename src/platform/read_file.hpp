// Reading a whole file into memory, with the system's error when it cannot be opened or read.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace platform {

// The bytes of the file at `path` (symbolic links followed). A folder fails with the error
// of reading it ("Is a directory").
std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& path);

}  // namespace platform

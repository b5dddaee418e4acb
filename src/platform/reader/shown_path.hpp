// A path as a message shows it. Apart from the typed readers' messages because it needs
// <filesystem>, whose `std::quoted` would clash with theirs.
#pragma once

#include <filesystem>
#include <string>

namespace platform::reader {

// The path's bytes read as UTF-8 (what is not becomes U+FFFD), escaped as a message shows a
// text it quotes (`escaped`): no control character of a file name reaches the terminal.
std::string shown_path(const std::filesystem::path& path);

}  // namespace platform::reader

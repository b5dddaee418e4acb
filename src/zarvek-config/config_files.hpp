// Reading one configuration file: its text, and the configuration of a `zarvek.toml` or of
// a `pyproject.toml`. Every issue of a failure carries the file's path.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "zarvek-config/config_error.hpp"
#include "zarvek-config/config_parse.hpp"

namespace zarvek_config {

// Where a configuration file comes from. One named on the command line is taken as it is. One
// found by the search upwards from the working folder, which may climb into folders that other
// users can write to (a shared temporary folder), is refused unread when it is a symbolic link
// that leads outside its folder, and refused before it is used when it configures zarvek and
// belongs to another user than the one running zarvek (root's files are taken).
enum class ConfigOrigin { Named, Found };

// The whole file as UTF-8 text, or "cannot read the file: {}" with the system's error (or
// the statement that the content is not valid UTF-8).
std::expected<std::string, ConfigError> read_config_text(const std::filesystem::path& path);

// The file read as a whole configuration document, whatever its name.
std::expected<ConfigDocument, ConfigError> load_zarvek_toml(const std::filesystem::path& path,
                                                            ConfigOrigin origin = ConfigOrigin::Named);

// The `[tool.zarvek]` table of the file; none when it has no such table.
std::expected<std::optional<ConfigDocument>, ConfigError> load_pyproject_config(
    const std::filesystem::path& path, ConfigOrigin origin = ConfigOrigin::Named);

}  // namespace zarvek_config

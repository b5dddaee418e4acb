// Reading one configuration file: its text, and the configuration of a `zarvek.toml` or of
// a `pyproject.toml`. Every issue of a failure carries the file's path.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/read_file.hpp"
#include "zarvek-config/config_error.hpp"
#include "zarvek-config/config_parse.hpp"

namespace zarvek_config {

// The whole file as UTF-8 text, or "cannot read the file: {}" with the system's error (or
// the statement that the content is not valid UTF-8).
std::expected<std::string, ConfigError> read_config_text(const std::filesystem::path& path);

// The rest of an open file as UTF-8 text, failing as `read_config_text` does.
std::expected<std::string, ConfigError> config_text_of(platform::RegularFile& file, const std::filesystem::path& path);

// The text read as a whole configuration document; issues name `path`.
std::expected<ConfigDocument, ConfigError> zarvek_toml_of_text(const std::filesystem::path& path,
                                                               const std::string& text,
                                                               ErrorDetail detail = ErrorDetail::Full);

// The `[tool.zarvek]` table of the text; none when it has no such table; issues name `path`.
std::expected<std::optional<ConfigDocument>, ConfigError> pyproject_config_of_text(
    const std::filesystem::path& path, const std::string& text, ErrorDetail detail = ErrorDetail::Full);

// The file read as a whole configuration document, whatever its name.
std::expected<ConfigDocument, ConfigError> load_zarvek_toml(const std::filesystem::path& path);

// The `[tool.zarvek]` table of the file; none when it has no such table.
std::expected<std::optional<ConfigDocument>, ConfigError> load_pyproject_config(const std::filesystem::path& path);

}  // namespace zarvek_config

// Reading a configuration from the text of `zarvek.toml` or `pyproject.toml`. Every error, of
// the TOML syntax or of the record readers, becomes one issue whose message states the line
// and column and shows the offending line (with `ErrorDetail::PositionOnly`, the line and
// column alone).
#pragma once

#include <expected>
#include <optional>
#include <string_view>

#include "platform/toml/value.hpp"
#include "zarvek-config/config_error.hpp"
#include "zarvek-config/config_records.hpp"

namespace zarvek_config {

// A configuration together with the generic TOML table that it was read from.
struct ConfigDocument {
  Config config;
  platform::toml::TomlTable table;
};

// The whole document as a `Config`, and the document's root table.
std::expected<ConfigDocument, ConfigError> read_zarvek_toml_text(std::string_view text,
                                                                 ErrorDetail detail = ErrorDetail::Full);

// The `[tool.zarvek]` table as a `Config`, and that table; none when the document has no
// `tool` or no `tool.zarvek`. Other top-level keys and other tools' tables are not read.
std::expected<std::optional<ConfigDocument>, ConfigError> read_pyproject_text(std::string_view text,
                                                                              ErrorDetail detail = ErrorDetail::Full);

std::expected<Config, ConfigError> parse_config_toml(std::string_view text);
std::expected<std::optional<Config>, ConfigError> parse_pyproject_tool(std::string_view text);

}  // namespace zarvek_config

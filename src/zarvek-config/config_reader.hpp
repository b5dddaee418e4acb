// Reading the configuration records from TOML values: the key maps of `Config` and
// `RuleConfig`, the readers of every record, and `Tool`, the `tool` table of `pyproject.toml`.
// Reading checks form only (known keys, value kinds, required keys, severity names) and stops
// at the first problem; what the values mean is checked later against the catalog.
#pragma once

#include <array>
#include <expected>
#include <optional>
#include <string_view>

#include "platform/read_error.hpp"
#include "platform/toml/value.hpp"
#include "zarvek-config/config_records.hpp"

namespace zarvek_config {

// The fields of `Config`, in declared order.
enum class ConfigField {
  Select,
  ExtendSelect,
  Ignore,
  Preview,
  Languages,
  ExtendExclude,
  ExtendInclude,
  CodeDirs,
  RuleDirs,
  External,
  CompatNorvelIgnore,
  Catalogs,
  Replace,
  Rules,
  Overrides,
};

// The TOML keys of `Config`, in the order of `ConfigField`.
inline constexpr std::array<std::string_view, 15> kConfigKeys{"select",
                                                              "extend-select",
                                                              "ignore",
                                                              "preview",
                                                              "languages",
                                                              "extend-exclude",
                                                              "extend-include",
                                                              "code-dirs",
                                                              "rule-dirs",
                                                              "external",
                                                              "compat-norvel-ignore",
                                                              "catalogs",
                                                              "replace",
                                                              "rules",
                                                              "overrides"};

// The field of a key, compared byte for byte, or "unknown field `{}`, expected one of …"
// listing the 15 keys.
std::expected<ConfigField, platform::ReadError> config_field_of_key(std::string_view key);

// The fixed fields of `RuleConfig`; every other key, the empty one included, is an option.
enum class RuleConfigField { Severity, Enabled, Ignores, ExtendIgnores, Option };

RuleConfigField rule_config_field_of_key(std::string_view key);

// A `Config` from a TOML table value, or the first reading error with the key path below the
// value and the position of the offending key or value where it has one.
std::expected<Config, platform::ReadError> read_config_document(const platform::toml::TomlValue& value);

// The same reading over a table that was built in memory (the merged `--config` settings).
std::expected<Config, platform::ReadError> read_config_table(const platform::toml::TomlTable& table);

// The `tool` table of `pyproject.toml`: only `zarvek` is read, every other tool's table is
// skipped unread.
struct Tool {
  std::optional<Config> zarvek;
};

std::expected<Tool, platform::ReadError> read_tool(const platform::toml::TomlValue& value);

// `pyproject.toml`: only its `tool` table is read, every other key is skipped unread.
struct PyProject {
  std::optional<Tool> tool;
};

std::expected<PyProject, platform::ReadError> read_pyproject(const platform::toml::TomlValue& value);

}  // namespace zarvek_config

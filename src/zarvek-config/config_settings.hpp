// `--config` values: a configuration file's path or a `key = value` TOML setting. Settings are
// checked alone when the command line is parsed, then merged over the loaded configuration's
// table in command-line order (tables key by key, every other value replaced whole, the later
// setting winning) and the merged table is read again.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/toml/value.hpp"
#include "zarvek-config/config_discovery.hpp"
#include "zarvek-config/config_error.hpp"

namespace zarvek_config {

// One value of `--config`: the path of a configuration file, as written, or the table of a
// valid setting (at least one key, in the order of the text).
struct ConfigArg {
  struct File {
    std::string path;
  };
  struct Setting {
    platform::toml::TomlTable table;
  };
  std::variant<File, Setting> value;
};

// The location of every settings issue.
inline constexpr std::string_view kConfigOption = "--config";

// The table of one setting, or an error located at "--config": a text that is not TOML, one
// without any key ("empty setting: write a `key = value` pair"), or one that a configuration
// made of this setting alone would refuse.
std::expected<platform::toml::TomlTable, ConfigError> parse_config_setting(std::string_view text);

// Merges `setting` into `destination`: where both hold a table under a key, key by key at any
// depth; otherwise the setting's value replaces the destination's in its place, or is added
// after the last key.
void merge_setting_table(platform::toml::TomlTable& destination, const platform::toml::TomlTable& setting);

// The loaded configuration with every setting merged into its table, in order, and its
// `Config` read again from the merged table. Without settings it is returned unchanged.
std::expected<LoadedConfig, ConfigError> apply_config_settings(LoadedConfig loaded,
                                                               std::span<const platform::toml::TomlTable> settings);

}  // namespace zarvek_config

// Parsing, merging and re-reading the `--config` settings.
#include "zarvek-config/config_settings.hpp"

#include <utility>
#include <vector>

#include "platform/toml/parse.hpp"
#include "zarvek-config/config_reader.hpp"
#include "zarvek-config/toml_error_text.hpp"

namespace zarvek_config {

namespace {

using platform::toml::TomlTable;

// The reader's refusal of a table built in memory: no positions, the key path instead.
ConfigError refused_setting(const platform::ReadError& error) {
  return config_error_at(std::string(kConfigOption), toml_error_text(error, std::nullopt));
}

}  // namespace

std::expected<TomlTable, ConfigError> parse_config_setting(std::string_view text) {
  auto parsed = platform::toml::parse_toml(text);
  if (!parsed)
    return std::unexpected(config_error_at(std::string(kConfigOption), toml_error_text(parsed.error(), text)));
  TomlTable table = std::move(*parsed->as_table());
  if (table.entries.empty()) {
    return std::unexpected(config_error_at(std::string(kConfigOption), "empty setting: write a `key = value` pair"));
  }
  if (auto alone = read_config_table(table); !alone) return std::unexpected(refused_setting(alone.error()));
  return table;
}

void merge_setting_table(TomlTable& destination, const TomlTable& setting) {
  // Pairs of tables still to merge. A pair is pushed only after its parent table has been
  // changed, so the pointers stay valid while the pair waits.
  std::vector<std::pair<TomlTable*, const TomlTable*>> pending{{&destination, &setting}};
  while (!pending.empty()) {
    auto [into, from] = pending.back();
    pending.pop_back();
    std::vector<std::string_view> nested;
    for (const auto& entry : from->entries) {
      platform::toml::TomlValue* existing = into->find(entry.key);
      if (existing == nullptr) {
        into->entries.push_back(entry);
      } else if (existing->as_table() != nullptr && entry.value.as_table() != nullptr) {
        nested.push_back(entry.key);
      } else {
        *existing = entry.value;
      }
    }
    for (std::string_view key : nested) {
      pending.emplace_back(into->find(key)->as_table(), from->find(key)->as_table());
    }
  }
}

std::expected<LoadedConfig, ConfigError> apply_config_settings(LoadedConfig loaded,
                                                               std::span<const TomlTable> settings) {
  if (settings.empty()) return loaded;
  for (const TomlTable& setting : settings) merge_setting_table(loaded.table, setting);
  auto config = read_config_table(loaded.table);
  if (!config) return std::unexpected(refused_setting(config.error()));
  loaded.config = std::move(*config);
  return loaded;
}

}  // namespace zarvek_config

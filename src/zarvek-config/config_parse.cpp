// Parsing configuration texts into records, each text parsed once for both the record and
// its generic table.
#include "zarvek-config/config_parse.hpp"

#include <utility>

#include "platform/toml/parse.hpp"
#include "platform/toml/reading.hpp"
#include "zarvek-config/config_reader.hpp"

namespace zarvek_config {

std::expected<ConfigDocument, ConfigError> read_zarvek_toml_text(std::string_view text) {
  auto root = platform::toml::parse_toml(text);
  if (!root) return std::unexpected(config_error_from_toml(root.error(), text));
  auto config = read_config_document(*root);
  if (!config) return std::unexpected(config_error_from_toml(config.error(), text));
  return ConfigDocument{std::move(*config), std::move(*root->as_table())};
}

std::expected<std::optional<ConfigDocument>, ConfigError> read_pyproject_text(std::string_view text) {
  auto root = platform::toml::parse_toml(text);
  if (!root) return std::unexpected(config_error_from_toml(root.error(), text));
  const auto tool_value = read_only_field(*root, "a map", "tool");
  if (!tool_value) return std::unexpected(config_error_from_toml(tool_value.error(), text));
  if (*tool_value == nullptr) return std::nullopt;
  auto tool = read_tool(**tool_value);
  if (!tool) return std::unexpected(config_error_from_toml(platform::toml::within_toml_key(tool.error(), "tool"), text));
  if (!tool->zarvek) return std::nullopt;
  // the reader accepted `tool.zarvek`, so it is a table
  const auto* zarvek = (*tool_value)->as_table()->find("zarvek");
  return ConfigDocument{std::move(*tool->zarvek), *zarvek->as_table()};
}

std::expected<Config, ConfigError> parse_config_toml(std::string_view text) {
  auto document = read_zarvek_toml_text(text);
  if (!document) return std::unexpected(std::move(document.error()));
  return std::move(document->config);
}

std::expected<std::optional<Config>, ConfigError> parse_pyproject_tool(std::string_view text) {
  auto document = read_pyproject_text(text);
  if (!document) return std::unexpected(std::move(document.error()));
  if (!*document) return std::nullopt;
  return std::move((*document)->config);
}

}  // namespace zarvek_config

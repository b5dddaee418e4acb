// Parsing configuration texts into records, each text parsed once for both the record and
// its generic table.
#include "zarvek-config/config_parse.hpp"

#include <utility>

#include "platform/toml/parse.hpp"
#include "zarvek-config/config_reader.hpp"

namespace zarvek_config {

// Syntax errors and record errors both go through config_error_from_toml with the same text and
// detail, so they reach the user in one form.
std::expected<ConfigDocument, ConfigError> read_zarvek_toml_text(std::string_view text, ErrorDetail detail) {
  auto root = platform::toml::parse_toml(text);
  if (!root) return std::unexpected(config_error_from_toml(root.error(), text, detail));
  auto config = read_config_document(*root);
  if (!config) return std::unexpected(config_error_from_toml(config.error(), text, detail));
  // The table is moved out only after the config has been read from the same tree; the other order
  // would leave the reader an emptied root. A TOML document's root is a table, hence the unchecked
  // dereference.
  return ConfigDocument{std::move(*config), std::move(*root->as_table())};
}

std::expected<std::optional<ConfigDocument>, ConfigError> read_pyproject_text(std::string_view text,
                                                                              ErrorDetail detail) {
  auto root = platform::toml::parse_toml(text);
  if (!root) return std::unexpected(config_error_from_toml(root.error(), text, detail));
  auto pyproject = read_pyproject(*root);
  if (!pyproject) return std::unexpected(config_error_from_toml(pyproject.error(), text, detail));
  // A document holding only [tool.other] has a tool but no zarvek, and ends here as a success
  // without a value.
  if (!pyproject->tool || !pyproject->tool->zarvek) return std::nullopt;
  // the reader accepted `tool.zarvek`, so both are tables
  const auto* zarvek = root->as_table()->find("tool")->as_table()->find("zarvek");
  // The table is reached through a pointer to const, so it is copied, while the config is moved.
  return ConfigDocument{std::move(*pyproject->tool->zarvek), *zarvek->as_table()};
}

std::expected<Config, ConfigError> parse_config_toml(std::string_view text) {
  auto document = read_zarvek_toml_text(text);
  if (!document) return std::unexpected(std::move(document.error()));
  return std::move(document->config);
}

std::expected<std::optional<Config>, ConfigError> parse_pyproject_tool(std::string_view text) {
  auto document = read_pyproject_text(text);
  if (!document) return std::unexpected(std::move(document.error()));
  // The missing table stays distinct from a failure; the generic table of a present one is
  // dropped.
  if (!*document) return std::nullopt;
  return std::move((*document)->config);
}

}  // namespace zarvek_config

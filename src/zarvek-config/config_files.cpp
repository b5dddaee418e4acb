// Configuration files read from disk, with the file named in every issue.
#include "zarvek-config/config_files.hpp"

#include <fmt/format.h>

#include <utility>

#include "platform/read_file.hpp"
#include "platform/text/utf8.hpp"

namespace zarvek_config {

namespace {

ConfigError cannot_read(const std::filesystem::path& path, std::string_view reason) {
  return ConfigError{{ConfigIssue{path, "", fmt::format("cannot read the file: {}", reason)}}};
}

}  // namespace

std::expected<std::string, ConfigError> read_config_text(const std::filesystem::path& path) {
  auto bytes = platform::read_whole_file(path);
  if (!bytes) return std::unexpected(cannot_read(path, bytes.error().message()));
  if (!platform::is_valid_utf8(*bytes)) return std::unexpected(cannot_read(path, "the content is not valid UTF-8"));
  return std::move(*bytes);
}

std::expected<ConfigDocument, ConfigError> load_zarvek_toml(const std::filesystem::path& path) {
  const auto text = read_config_text(path);
  if (!text) return std::unexpected(text.error());
  auto document = read_zarvek_toml_text(*text);
  if (!document) return std::unexpected(with_file(std::move(document.error()), path));
  return document;
}

std::expected<std::optional<ConfigDocument>, ConfigError> load_pyproject_config(const std::filesystem::path& path) {
  const auto text = read_config_text(path);
  if (!text) return std::unexpected(text.error());
  auto document = read_pyproject_text(*text);
  if (!document) return std::unexpected(with_file(std::move(document.error()), path));
  return document;
}

}  // namespace zarvek_config

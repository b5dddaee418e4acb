// Configuration files read from disk, with the file named in every issue.
#include "zarvek-config/config_files.hpp"

#include <fmt/format.h>

#include <fcntl.h>

#include <utility>

#include "platform/text/utf8.hpp"

namespace zarvek_config {

namespace {

// The file is filled in from the start, because these failures happen before any parser runs and
// do not pass through with_file.
ConfigError cannot_read(const std::filesystem::path& path, std::string_view reason) {
  return ConfigError{{ConfigIssue{path, "", fmt::format("cannot read the file: {}", reason)}}};
}

}  // namespace

std::expected<std::string, ConfigError> config_text_of(platform::RegularFile& file, const std::filesystem::path& path) {
  auto bytes = file.read_all();
  if (!bytes) return std::unexpected(cannot_read(path, bytes.error().message()));
  // The check covers the whole content before any of it reaches the parser. A bad byte is
  // therefore reported as a file that cannot be read, not as a TOML error with a position.
  if (!platform::is_valid_utf8(*bytes)) return std::unexpected(cannot_read(path, "the content is not valid UTF-8"));
  return std::move(*bytes);
}

std::expected<std::string, ConfigError> read_config_text(const std::filesystem::path& path) {
  // AT_FDCWD makes a relative path start at the working directory; an absolute path ignores it.
  auto file = platform::RegularFile::open(AT_FDCWD, path.c_str(), true, platform::kSettingsFileLimit);
  if (!file) return std::unexpected(cannot_read(path, file.error().message()));
  return config_text_of(*file, path);
}

std::expected<ConfigDocument, ConfigError> zarvek_toml_of_text(const std::filesystem::path& path,
                                                               const std::string& text, ErrorDetail detail) {
  auto document = read_zarvek_toml_text(text, detail);
  // The text reader knows no path and leaves the file of its issues empty, so the path is added
  // here.
  if (!document) return std::unexpected(with_file(std::move(document.error()), path));
  return document;
}

std::expected<std::optional<ConfigDocument>, ConfigError> pyproject_config_of_text(const std::filesystem::path& path,
                                                                                   const std::string& text,
                                                                                   ErrorDetail detail) {
  auto document = read_pyproject_text(text, detail);
  if (!document) return std::unexpected(with_file(std::move(document.error()), path));
  // A text without the table is a success holding nullopt, passed on unchanged; callers must test
  // the inner optional as well as the outer result.
  return document;
}

std::expected<ConfigDocument, ConfigError> load_zarvek_toml(const std::filesystem::path& path) {
  const auto text = read_config_text(path);
  if (!text) return std::unexpected(text.error());
  // No detail is given, so the default Full applies and errors may quote the offending line.
  return zarvek_toml_of_text(path, *text);
}

std::expected<std::optional<ConfigDocument>, ConfigError> load_pyproject_config(const std::filesystem::path& path) {
  const auto text = read_config_text(path);
  if (!text) return std::unexpected(text.error());
  return pyproject_config_of_text(path, *text);
}

}  // namespace zarvek_config

// Configuration files read from disk, with the file named in every issue.
#include "zarvek-config/config_files.hpp"

#include <fmt/format.h>

#include <fcntl.h>

#include <span>
#include <utility>

#include "platform/io/file_owner.hpp"
#include "platform/io/resolved_path.hpp"
#include "platform/read_file.hpp"
#include "platform/text/utf8.hpp"

namespace zarvek_config {

namespace {

ConfigError file_issue(const std::filesystem::path& path, std::string message) {
  return ConfigError{{ConfigIssue{path, "", std::move(message)}}};
}

ConfigError cannot_read(const std::filesystem::path& path, std::string_view reason) {
  return file_issue(path, fmt::format("cannot read the file: {}", reason));
}

struct ConfigFile {
  std::string text;
  uid_t owner = 0;
};

// The text of the file and its owner. A found file is first resolved: one that leads outside
// its folder through a symbolic link is not opened.
std::expected<ConfigFile, ConfigError> read_config_file(const std::filesystem::path& path, ConfigOrigin origin) {
  if (origin == ConfigOrigin::Found) {
    const std::filesystem::path folder = path.parent_path();
    if (!platform::resolves_under(path, std::span(&folder, 1))) {
      return std::unexpected(file_issue(path,
                                        "the file is a symbolic link that leads outside its folder, so it is not read "
                                        "(name the file it leads to with --config to use it)"));
    }
  }
  auto file = platform::RegularFile::open(AT_FDCWD, path.c_str(), true);
  if (!file) return std::unexpected(cannot_read(path, file.error().message()));
  auto bytes = file->read_all();
  if (!bytes) return std::unexpected(cannot_read(path, bytes.error().message()));
  if (!platform::is_valid_utf8(*bytes)) return std::unexpected(cannot_read(path, "the content is not valid UTF-8"));
  return ConfigFile{std::move(*bytes), file->owner()};
}

// A found configuration of another user steers what this run executes: it is refused.
std::optional<ConfigError> refused_owner(const std::filesystem::path& path, ConfigOrigin origin, uid_t owner) {
  if (origin == ConfigOrigin::Named || platform::is_trusted_owner(owner)) return std::nullopt;
  return file_issue(path, fmt::format("the file belongs to {}, not to you or root, so it is not used (name it with "
                                      "--config to use it)",
                                      platform::owner_text(owner)));
}

}  // namespace

std::expected<std::string, ConfigError> read_config_text(const std::filesystem::path& path) {
  auto file = read_config_file(path, ConfigOrigin::Named);
  if (!file) return std::unexpected(std::move(file.error()));
  return std::move(file->text);
}

std::expected<ConfigDocument, ConfigError> load_zarvek_toml(const std::filesystem::path& path, ConfigOrigin origin) {
  const auto file = read_config_file(path, origin);
  if (!file) return std::unexpected(file.error());
  if (auto refused = refused_owner(path, origin, file->owner)) return std::unexpected(std::move(*refused));
  auto document = read_zarvek_toml_text(file->text);
  if (!document) return std::unexpected(with_file(std::move(document.error()), path));
  return document;
}

std::expected<std::optional<ConfigDocument>, ConfigError> load_pyproject_config(const std::filesystem::path& path,
                                                                                ConfigOrigin origin) {
  const auto file = read_config_file(path, origin);
  if (!file) return std::unexpected(file.error());
  auto document = read_pyproject_text(file->text);
  if (!document) return std::unexpected(with_file(std::move(document.error()), path));
  // only a file that configures zarvek is this program's to refuse
  if (*document) {
    if (auto refused = refused_owner(path, origin, file->owner)) return std::unexpected(std::move(*refused));
  }
  return document;
}

}  // namespace zarvek_config

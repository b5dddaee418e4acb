// The upward search for a project's configuration and the loading of a named file.
#include "zarvek-config/config_discovery.hpp"

#include <system_error>
#include <utility>

#include "zarvek-config/config_files.hpp"

namespace zarvek_config {

namespace {

namespace fs = std::filesystem;

constexpr const char* kZarvekToml = "zarvek.toml";
constexpr const char* kPyprojectToml = "pyproject.toml";

// Present: metadata read through symbolic links says a regular file. A missing entry, a
// dangling link, an entry that cannot be looked at or one of another kind is absent.
bool is_regular_file_through_links(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  return !error && status.type() == fs::file_type::regular;
}

// Any entry at all whose metadata can be read through symbolic links.
bool exists_through_links(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  return !error && fs::exists(status);
}

// The folder above `folder`; none at the root of the file system or at the first component
// of a relative path.
std::optional<fs::path> parent_of(const fs::path& folder) {
  fs::path parent = folder.parent_path();
  if (parent.empty() || parent == folder) return std::nullopt;
  return parent;
}

LoadedConfig loaded_from(ConfigDocument document, fs::path root, fs::path file) {
  return LoadedConfig{std::move(document.config), std::move(root), std::move(document.table), std::move(file)};
}

// What one folder says: an error, a configuration, or nothing.
std::expected<std::optional<LoadedConfig>, ConfigError> config_in_folder(const fs::path& folder) {
  const fs::path zarvek_toml = folder / kZarvekToml;
  const fs::path pyproject_toml = folder / kPyprojectToml;
  std::optional<ConfigDocument> from_zarvek_toml;
  if (is_regular_file_through_links(zarvek_toml)) {
    auto document = load_zarvek_toml(zarvek_toml, ConfigOrigin::Found);
    if (!document) return std::unexpected(std::move(document.error()));
    from_zarvek_toml = std::move(*document);
  }
  std::optional<ConfigDocument> from_pyproject;
  if (is_regular_file_through_links(pyproject_toml)) {
    auto document = load_pyproject_config(pyproject_toml, ConfigOrigin::Found);
    if (!document) return std::unexpected(std::move(document.error()));
    from_pyproject = std::move(*document);
  }
  if (from_zarvek_toml && from_pyproject) {
    return std::unexpected(
        ConfigError{{ConfigIssue{folder, "",
                                 std::string("both ") + kZarvekToml + " and the [tool.zarvek] table of " +
                                     kPyprojectToml + " configure zarvek in this directory: keep only one"}}});
  }
  if (from_zarvek_toml) return loaded_from(std::move(*from_zarvek_toml), folder, zarvek_toml);
  if (from_pyproject) return loaded_from(std::move(*from_pyproject), folder, pyproject_toml);
  return std::nullopt;
}

}  // namespace

std::expected<LoadedConfig, ConfigError> discover_config(const fs::path& start) {
  fs::path folder = start;
  // A relative start goes on upwards past the working folder, which only its absolute form
  // shows; the folders found are then written in that form.
  if (folder.is_relative()) {
    std::error_code error;
    fs::path absolute = fs::absolute(folder, error);
    if (!error) folder = absolute.lexically_normal();
  }
  // "a/b/" names the same folder as "a/b"
  if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
  std::optional<fs::path> git_root;
  const fs::path first = folder;
  for (;;) {
    auto found = config_in_folder(folder);
    if (!found) return std::unexpected(std::move(found.error()));
    if (*found) return std::move(**found);
    if (!git_root && exists_through_links(folder / ".git")) git_root = folder;
    auto parent = parent_of(folder);
    if (!parent) break;
    folder = std::move(*parent);
  }
  return LoadedConfig{default_config(), git_root.value_or(first), {}, std::nullopt};
}

std::expected<LoadedConfig, ConfigError> load_config_file(const fs::path& path) {
  fs::path root = path.parent_path();
  if (root.empty()) root = ".";
  if (path.filename().native() == kPyprojectToml) {
    auto document = load_pyproject_config(path);
    if (!document) return std::unexpected(std::move(document.error()));
    if (!*document) return std::unexpected(ConfigError{{ConfigIssue{path, "", "the file has no [tool.zarvek] table"}}});
    return loaded_from(std::move(**document), std::move(root), path);
  }
  auto document = load_zarvek_toml(path);
  if (!document) return std::unexpected(std::move(document.error()));
  return loaded_from(std::move(*document), std::move(root), path);
}

}  // namespace zarvek_config

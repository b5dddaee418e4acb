// The upward search for a project's configuration and the loading of a named file.
#include "zarvek-config/config_discovery.hpp"

#include <fmt/format.h>

#include <system_error>
#include <utility>
#include <vector>

#include "platform/io/folder_at.hpp"
#include "platform/io/found_entry.hpp"
#include "zarvek-config/config_files.hpp"

namespace zarvek_config {

namespace {

namespace fs = std::filesystem;

constexpr const char* kZarvekToml = "zarvek.toml";
constexpr const char* kPyprojectToml = "pyproject.toml";

// The folder above `folder`; none at the root of the file system or at the first component
// of a relative path.
std::optional<fs::path> parent_of(const fs::path& folder) {
  fs::path parent = folder.parent_path();
  if (parent.empty() || parent == folder) return std::nullopt;
  return parent;
}

LoadedConfig loaded_from(ConfigDocument document, fs::path root, fs::path file, bool linked = false) {
  return LoadedConfig{std::move(document.config), std::move(root), std::move(document.table), std::move(file), linked};
}

ConfigError file_issue(const fs::path& path, std::string message) {
  return ConfigError{{ConfigIssue{path, "", std::move(message)}}};
}

// A candidate's text, and how much of it its errors may show.
struct CandidateText {
  std::string text;
  ErrorDetail detail = ErrorDetail::Full;
};

// The text of a candidate: none when it is absent or passed over. It is opened before it is
// judged; a link is followed only into the repository that holds its folder, outside its
// `.git`, and what it leads to is never quoted in an error.
std::expected<std::optional<CandidateText>, ConfigError> candidate_text(int folder_fd, const fs::path& folder,
                                                                        const char* name,
                                                                        const platform::SearchTrust& trust) {
  const fs::path path = folder / name;
  const platform::LinkEdges edges = [&]() -> std::vector<fs::path> {
    if (auto repository = platform::repository_of(folder, trust)) return {std::move(*repository)};
    return {};
  };
  auto file = platform::open_found_file(folder_fd, name, path, trust, edges);
  if (!file) {
    if (file.error().into_git) {
      return std::unexpected(file_issue(
          path, "the file is a symbolic link into a .git folder, which holds no configuration, so it is not read"));
    }
    if (file.error().leads_out) {
      return std::unexpected(file_issue(path,
                                        "the file is a symbolic link that leads outside the repository that holds it, "
                                        "so it is not read (name the file it leads to with --config to use it)"));
    }
    return std::unexpected(file_issue(path, fmt::format("cannot read the file: {}", file.error().code.message())));
  }
  if (!*file) return std::nullopt;
  auto text = config_text_of((*file)->file, path);
  if (!text) return std::unexpected(std::move(text.error()));
  return CandidateText{std::move(*text), (*file)->linked ? ErrorDetail::PositionOnly : ErrorDetail::Full};
}

// What one folder says: an error, a configuration, or nothing.
std::expected<std::optional<LoadedConfig>, ConfigError> config_in_folder(int folder_fd, const fs::path& folder,
                                                                         const platform::SearchTrust& trust) {
  const fs::path zarvek_toml = folder / kZarvekToml;
  const fs::path pyproject_toml = folder / kPyprojectToml;
  std::optional<ConfigDocument> from_zarvek_toml;
  auto text = candidate_text(folder_fd, folder, kZarvekToml, trust);
  if (!text) return std::unexpected(std::move(text.error()));
  const bool zarvek_toml_linked = *text && (*text)->detail == ErrorDetail::PositionOnly;
  if (*text) {
    auto document = zarvek_toml_of_text(zarvek_toml, (*text)->text, (*text)->detail);
    if (!document) return std::unexpected(std::move(document.error()));
    from_zarvek_toml = std::move(*document);
  }
  std::optional<ConfigDocument> from_pyproject;
  text = candidate_text(folder_fd, folder, kPyprojectToml, trust);
  if (!text) return std::unexpected(std::move(text.error()));
  const bool pyproject_linked = *text && (*text)->detail == ErrorDetail::PositionOnly;
  if (*text) {
    auto document = pyproject_config_of_text(pyproject_toml, (*text)->text, (*text)->detail);
    if (!document) return std::unexpected(std::move(document.error()));
    from_pyproject = std::move(*document);
  }
  if (from_zarvek_toml && from_pyproject) {
    return std::unexpected(
        ConfigError{{ConfigIssue{folder, "",
                                 std::string("both ") + kZarvekToml + " and the [tool.zarvek] table of " +
                                     kPyprojectToml + " configure zarvek in this directory: keep only one"}}});
  }
  if (from_zarvek_toml) return loaded_from(std::move(*from_zarvek_toml), folder, zarvek_toml, zarvek_toml_linked);
  if (from_pyproject) return loaded_from(std::move(*from_pyproject), folder, pyproject_toml, pyproject_linked);
  return std::nullopt;
}

// The nearest of `folders` (start folder first) holding a trusted ".git"; only the ".git"s
// passed over on the way there are reported.
std::optional<fs::path> nearest_repository(const std::vector<fs::path>& folders, const platform::SearchTrust& trust) {
  for (const fs::path& folder : folders) {
    const auto fd = platform::open_folder(folder, platform::FolderAccess::Search);
    if (fd && platform::holds_trusted_git(fd->get(), folder, trust)) return folder;
  }
  return std::nullopt;
}

}  // namespace

std::expected<LoadedConfig, ConfigError> discover_config(const fs::path& start) {
  return discover_config(start, platform::SearchTrust({start}, {}));
}

std::expected<LoadedConfig, ConfigError> discover_config(const fs::path& start, const platform::SearchTrust& trust) {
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
  std::vector<fs::path> searched;
  for (;;) {
    // a folder that cannot be opened holds nothing the search can see
    if (const auto fd = platform::open_folder(folder, platform::FolderAccess::Search)) {
      auto found = config_in_folder(fd->get(), folder, trust);
      if (!found) return std::unexpected(std::move(found.error()));
      if (*found) return std::move(**found);
    }
    searched.push_back(folder);
    auto parent = parent_of(folder);
    if (!parent) break;
    folder = std::move(*parent);
  }
  fs::path root = nearest_repository(searched, trust).value_or(searched.front());
  return LoadedConfig{default_config(), std::move(root), {}, std::nullopt};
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

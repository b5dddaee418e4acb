// Finding and loading a project's configuration: upwards from the working folder, or the
// one file named with `--config`. The result, `LoadedConfig`, also keeps the configuration as
// a generic table, into which the `--config` settings are merged.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>

#include "platform/io/search_trust.hpp"
#include "platform/toml/value.hpp"
#include "zarvek-config/config_error.hpp"
#include "zarvek-config/config_records.hpp"

namespace zarvek_config {

struct LoadedConfig {
  Config config;
  // The folder of the configuration file; with no configuration, the nearest folder holding
  // ".git", else the start folder.
  std::filesystem::path root;
  // The whole `zarvek.toml` document, the `[tool.zarvek]` table, or empty for the defaults.
  platform::toml::TomlTable table;
  // Absent when the defaults apply.
  std::optional<std::filesystem::path> file;
  // The file was found through a symbolic link: an error about one of its values shows the
  // value's place but none of its text (`placed_in_linked_file`).
  bool linked = false;
};

// Looks in `start` and each folder above it, up to the root of the file system, for a
// `zarvek.toml` or a `pyproject.toml` with a `[tool.zarvek]` table; the first folder with one
// is the root. Both in one folder is refused. A file that cannot be read or parsed on the way
// stops the search with its error. A relative start is taken from the working folder and the
// folders of the result are absolute.
//
// The search climbs into folders that others may write to: every file it finds, and the
// ".git" that makes a folder the root, is used only when `trust` admits its owner, and is
// passed over unread otherwise (`trust` warns). A file of that name that cannot be read stops
// the search with "cannot read the file: " and why: a named pipe is "not a regular file", a link
// that leads nowhere or into a loop of links fails as following it does. A configuration file
// that is a symbolic link is followed only into the repository that holds its folder (its git
// work tree, else the folder itself) and never into a `.git` folder; one that leads elsewhere
// is refused unread, and an error in the file it leads to shows the line and column but none
// of its text.
std::expected<LoadedConfig, ConfigError> discover_config(const std::filesystem::path& start,
                                                         const platform::SearchTrust& trust);

// The same, trusting the runner, root and, in folders of theirs, the owner of `start` (the
// tree), passing over without a word.
std::expected<LoadedConfig, ConfigError> discover_config(const std::filesystem::path& start);

// Loads the file named on the command line: a last name of exactly "pyproject.toml" is read
// for its `[tool.zarvek]` table (whose absence fails), any other as a whole configuration
// document. The root is the path's parent as written, or "." for a bare name.
std::expected<LoadedConfig, ConfigError> load_config_file(const std::filesystem::path& path);

}  // namespace zarvek_config

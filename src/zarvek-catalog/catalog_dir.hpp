// Catalog folders on disk: which files of a catalog folder are read and in which order, the
// sub-folders of a folder of catalogs, and project catalogs with their catalog.toml. Lists and
// reads only; the contents are checked by the loader.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "zarvek-catalog/catalog_issue.hpp"

namespace zarvek_catalog {

// A failure of the file system, or a selected file that is not UTF-8.
struct IoError {
  std::error_code code;
  std::string message;  // the system's text, or "stream did not contain valid UTF-8"
  const std::string& display() const { return message; }
};

// A sub-folder: its own name as text (bytes that are not UTF-8 become U+FFFD) and its path.
struct CatalogDirEntry {
  std::string name;
  std::filesystem::path path;
};

// history.toml; then each family folder by name with its family.toml, and in each of its rule
// folders by name rule.toml, README.md, the .yml/.py/.js/.mjs files by name and the .toml
// files of config/ by name. Paths are relative to `folder`, with "/" between parts.
//
// A file is read only where its symbolic links, and those of the folders above it, keep it in
// `folder` or in one of `also_within` (the repository of the project), outside any `.git`
// folder: a link planted in a catalog cannot bring another file's bytes into an error message.
// The file is judged by where the opened file lies, so a link swapped in meanwhile changes
// nothing. Such a file fails the reading, naming it. A file reached through a link is marked
// `linked`, so that a problem in it is told by its place alone.
std::expected<std::vector<CatalogFile>, IoError> read_catalog_dir(
    const std::filesystem::path& folder, std::span<const std::filesystem::path> also_within = {});

// The sub-folders of `folder` by name; empty when `folder` is missing or not a folder.
std::expected<std::vector<CatalogDirEntry>, IoError> list_catalog_dirs(const std::filesystem::path& folder);

// The folder's catalog.toml (as "<name>/catalog.toml") when it has one, then its catalog
// files, every path under "<name>/". `folder_linked`: the folder was reached through a symbolic
// link, and so is every file of it.
std::expected<std::vector<CatalogFile>, IoError> read_project_catalog(
    std::string_view name, const std::filesystem::path& folder, std::span<const std::filesystem::path> also_within = {},
    bool folder_linked = false);

// Every sub-folder of `folder` read as a project catalog named after it, in name order; a
// sub-folder that is a symbolic link is read as one reached through a link.
std::expected<std::vector<CatalogFile>, IoError> read_project_catalogs(
    const std::filesystem::path& folder, std::span<const std::filesystem::path> also_within = {});

}  // namespace zarvek_catalog

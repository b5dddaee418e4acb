// Catalog folders on disk: which files of a catalog folder are read and in which order, and
// project catalogs with their catalog.toml, one or every sub-folder of a folder of catalogs. Lists and
// reads only; the contents are checked by the loader.
#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/io/repository_tree.hpp"
#include "zarvek-catalog/catalog_issue.hpp"

namespace zarvek_catalog {

// A failure of the file system, or a selected file that is not UTF-8.
struct IoError {
  std::error_code code;
  std::string message;  // the system's text, or "stream did not contain valid UTF-8"
  const std::string& display() const { return message; }
};

// The bounds of a catalog's links: its own folder and `also_within` (the project's repository,
// or the working folder of an authoring command), refused as "the catalog and the project".
platform::TreeBounds catalog_bounds(std::span<const std::filesystem::path> also_within);

// history.toml; then each family folder by name with its family.toml, and in each of its rule
// folders by name rule.toml, README.md, the .yml/.py/.js/.mjs files by name and the .toml
// files of config/ by name. Paths are relative to `folder`, with "/" between parts.
//
// Every folder and file is opened through the tree, under its link rule: a link that leads out
// of the catalog and the project, or into a `.git` folder, fails the reading, naming the link,
// and is not read. A file reached through a link is marked `linked`, so that a problem in it is
// told by its place alone.
std::expected<std::vector<CatalogFile>, IoError> read_catalog_dir(const platform::RepositoryTree& folder);
// The same for the folder at `folder`, opened as named, with `catalog_bounds(also_within)`.
std::expected<std::vector<CatalogFile>, IoError> read_catalog_dir(
    const std::filesystem::path& folder, std::span<const std::filesystem::path> also_within = {});

// The folder's catalog.toml (as "<name>/catalog.toml") when it has one, then its catalog
// files, every path under "<name>/". A tree that was reached through a symbolic link marks
// every file of it as reached through one.
std::expected<std::vector<CatalogFile>, IoError> read_project_catalog(std::string_view name,
                                                                      const platform::RepositoryTree& folder);

// Every sub-folder of `folder` read as a project catalog named after it, in name order, each
// opened under the link rule of `catalog_bounds(also_within)`; one that is a symbolic link is
// read as reached through a link. Empty when `folder` is missing or not a folder.
std::expected<std::vector<CatalogFile>, IoError> read_project_catalogs(
    const std::filesystem::path& folder, std::span<const std::filesystem::path> also_within = {});

}  // namespace zarvek_catalog

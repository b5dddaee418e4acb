// The catalog named by the `--catalog` folder of the authoring commands: the source folder of
// the built-in catalog (no catalog.toml), loaded alone, or the folder of a project catalog (with
// a catalog.toml), loaded after the built-in catalog together with its sibling catalogs.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/chained_error.hpp"
#include "platform/io/repository_tree.hpp"
#include "zarvek-catalog/catalog.hpp"
#include "zarvek-catalog/catalog_issue.hpp"

namespace zarvek_authoring {

struct CatalogFolder {
  std::optional<std::string> name;  // the project catalog's name; none for the built-in one
  zarvek_catalog::Catalog catalog;
  std::vector<zarvek_catalog::CatalogFile> files;  // as loaded: "{name}/…" paths in a project catalog
  std::filesystem::path catalogs_folder;           // the folder of the project's catalogs
};

// "cannot read the catalog `{}`", "`{}` has no name of a catalog", "cannot read the catalogs
// in `{}`", "the catalogs in `{}` do not load" or "the catalog `{}` does not load", each around
// the catalog's own error.
std::expected<CatalogFolder, platform::ChainedError> load_catalog_folder(const std::filesystem::path& folder);
// The same for the folder already opened as `catalog` by `open_catalog_tree(folder)`.
std::expected<CatalogFolder, platform::ChainedError> load_catalog_folder(const platform::RepositoryTree& catalog,
                                                                         const std::filesystem::path& folder);

// Whether the opened `--catalog` folder is a project catalog: it holds a catalog.toml.
bool is_project_catalog(const platform::RepositoryTree& catalog);

// The folder of a project catalog resolved, whose last part is the catalog's name: "team",
// "team/", "." or "./" inside it name the same catalog. "cannot read the catalog `{}`" when it
// does not resolve, "`{}` has no name of a catalog" when that part is no UTF-8 name.
std::expected<std::filesystem::path, platform::ChainedError> resolved_catalog_folder(
    const std::filesystem::path& folder);

// The `--catalog` folder as the tree its files are read from: opened as typed, its links
// followed within the catalog and the repository that holds it (the catalog alone when none
// does), whatever the working folder, and never into a `.git` folder, its entries shown under
// `folder` as typed. A folder that does not open is
// `cannot_open` ("{}" the folder) around the system's error.
std::expected<platform::RepositoryTree, platform::ChainedError> open_catalog_tree(
    const std::filesystem::path& folder, std::string_view cannot_open = "cannot read the catalog `{}`");

// Whether a rule of the loaded catalog belongs to the folder's own catalog.
bool in_catalog_folder(const CatalogFolder& folder, const zarvek_catalog::Rule& rule);

// The rule's folder under the catalog folder: its family's folder (the folder of the linter's
// own rules when it has none) and the rule's slug, its id without a catalog name.
std::string rule_folder_of(const zarvek_catalog::Rule& rule);

}  // namespace zarvek_authoring

// Loading the catalog of a `--catalog` folder.
#include "zarvek-authoring/catalog_folder.hpp"

#include <fmt/format.h>

#include <system_error>
#include <utility>
#include <vector>

#include "platform/io/found_entry.hpp"
#include "platform/io/search_trust.hpp"
#include "platform/reader/shown_path.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-catalog/builtin_catalog.hpp"
#include "zarvek-catalog/catalog_dir.hpp"
#include "zarvek-catalog/catalog_loading.hpp"
#include "zarvek-catalog/project_catalogs.hpp"

namespace zarvek_authoring {

namespace {

namespace fs = std::filesystem;
using platform::ChainedError;

using platform::reader::shown_path;

std::unexpected<ChainedError> fail(std::string message) { return std::unexpected(ChainedError(std::move(message))); }

ChainedError cannot_read_catalog(const fs::path& folder, std::string cause) {
  return ChainedError(std::move(cause)).wrap(fmt::format("cannot read the catalog `{}`", shown_path(folder)));
}

// The trees besides the catalog in which its links may lead: the working folder's, and the
// repository that holds the catalog, so that what a link reaches does not depend on the folder
// the command runs in.
std::expected<std::vector<fs::path>, ChainedError> link_trees(const fs::path& catalog) {
  std::error_code error;
  fs::path folder = fs::current_path(error);
  if (error) return std::unexpected(ChainedError(error.message()).wrap("cannot read the working directory"));
  std::vector<fs::path> trees{std::move(folder)};
  if (auto repository = platform::repository_of(catalog, platform::SearchTrust::anyone())) {
    trees.push_back(std::move(*repository));
  }
  return trees;
}

std::expected<CatalogFolder, ChainedError> load_project_catalog_folder(const fs::path& folder) {
  auto canonical = resolved_catalog_folder(folder);
  if (!canonical) return std::unexpected(std::move(canonical.error()));
  CatalogFolder target{canonical->filename().string(), {}, {}, canonical->parent_path()};
  const auto trees = link_trees(*canonical);
  if (!trees) return std::unexpected(trees.error());
  auto files = zarvek_catalog::read_project_catalogs(target.catalogs_folder, *trees);
  if (!files) {
    return std::unexpected(
        platform::chain(files.error())
            .wrap(fmt::format("cannot read the catalogs in `{}`", shown_path(target.catalogs_folder))));
  }
  target.files = std::move(*files);
  auto builtin = zarvek_catalog::builtin_catalog();
  if (!builtin) return std::unexpected(platform::chain(builtin.error()));
  auto catalog = zarvek_catalog::add_project_catalogs(*builtin, target.files);
  if (!catalog) {
    return std::unexpected(
        platform::chain(catalog.error())
            .wrap(fmt::format("the catalogs in `{}` do not load", shown_path(target.catalogs_folder))));
  }
  target.catalog = std::move(*catalog);
  return target;
}

}  // namespace

std::expected<fs::path, ChainedError> resolved_catalog_folder(const fs::path& folder) {
  std::error_code error;
  fs::path canonical = fs::canonical(folder, error);
  if (error) return std::unexpected(cannot_read_catalog(folder, error.message()));
  const std::string name = canonical.filename().string();
  if (name.empty() || name == "." || name == ".." || !platform::is_valid_utf8(name) || !canonical.has_parent_path()) {
    return fail(fmt::format("`{}` has no name of a catalog", shown_path(canonical)));
  }
  return canonical;
}

std::expected<platform::RepositoryTree, ChainedError> open_catalog_tree(const fs::path& folder,
                                                                        std::string_view cannot_open) {
  const auto trees = link_trees(folder);
  if (!trees) return std::unexpected(trees.error());
  auto tree = platform::RepositoryTree::open(folder, zarvek_catalog::catalog_bounds(*trees), folder);
  if (!tree) {
    return std::unexpected(
        ChainedError(tree.error().message()).wrap(fmt::format(fmt::runtime(cannot_open), shown_path(folder))));
  }
  return std::move(*tree);
}

bool is_project_catalog(const platform::RepositoryTree& catalog) {
  return catalog.kind_of("catalog.toml") == platform::EntryKind::File;
}

std::expected<CatalogFolder, ChainedError> load_catalog_folder(const platform::RepositoryTree& catalog,
                                                               const fs::path& folder) {
  if (is_project_catalog(catalog)) return load_project_catalog_folder(folder);
  auto files = zarvek_catalog::read_catalog_dir(catalog);
  if (!files) return std::unexpected(cannot_read_catalog(folder, files.error().display()));
  auto loaded = zarvek_catalog::catalog_from_files(*files);
  if (!loaded) return std::unexpected(platform::chain(loaded.error()));
  return CatalogFolder{std::nullopt, std::move(*loaded), std::move(*files), {}};
}

std::expected<CatalogFolder, ChainedError> load_catalog_folder(const fs::path& folder) {
  const auto catalog = open_catalog_tree(folder);
  if (!catalog) return std::unexpected(catalog.error());
  return load_catalog_folder(*catalog, folder);
}


bool in_catalog_folder(const CatalogFolder& folder, const zarvek_catalog::Rule& rule) {
  return rule.catalog == folder.name;
}

}  // namespace zarvek_authoring

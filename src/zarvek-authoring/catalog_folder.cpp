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

// Turns a catalog folder into a loaded catalog along one of two paths, chosen by whether the
// opened tree holds a catalog.toml. Without one, the tree's own files are read and loaded alone.
// With one, the folder is resolved to get its name and parent, every catalog under that parent is
// read, and the result is added to the built-in catalog. Failures at each step are wrapped with
// the folder concerned and returned as errors.
std::unexpected<ChainedError> fail(std::string message) { return std::unexpected(ChainedError(std::move(message))); }

ChainedError cannot_read_catalog(const fs::path& folder, std::string cause) {
  return ChainedError(std::move(cause)).wrap(fmt::format("cannot read the catalog `{}`", shown_path(folder)));
}

// The tree besides the catalog in which its links may lead: the repository that holds the
// catalog (the catalog's folder itself when none does). Not the working folder: run from a folder
// above the checkout, that would let a link lead out of the checkout.
std::vector<fs::path> link_trees(const fs::path& catalog) {
  std::vector<fs::path> trees;
  if (auto repository = platform::repository_of(catalog, platform::SearchTrust::anyone())) {
    trees.push_back(std::move(*repository));
  }
  return trees;
}

// Loads the parent folder as a whole, not just the named catalog, because sibling catalogs are
// loaded together with it.
std::expected<CatalogFolder, ChainedError> load_project_catalog_folder(const fs::path& folder) {
  // Name and parent come from the resolved path, since "." has neither in usable form. For
  // "/repo/catalogs/team" the name is "team" and the catalogs folder is "/repo/catalogs".
  auto canonical = resolved_catalog_folder(folder);
  if (!canonical) return std::unexpected(std::move(canonical.error()));
  // The catalog and the files start empty and are filled in below, once each step has succeeded.
  CatalogFolder target{canonical->filename().string(), {}, {}, canonical->parent_path()};
  auto files = zarvek_catalog::read_project_catalogs(target.catalogs_folder, link_trees(*canonical));
  if (!files) {
    return std::unexpected(
        platform::chain(files.error())
            .wrap(fmt::format("cannot read the catalogs in `{}`", shown_path(target.catalogs_folder))));
  }
  target.files = std::move(*files);
  auto builtin = zarvek_catalog::builtin_catalog();
  if (!builtin) return std::unexpected(platform::chain(builtin.error()));
  // The project files are added on top of the built-in catalog, so that one has to be loaded
  // first.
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
  // The overload with an error code reports a folder that does not exist as a value instead of
  // throwing.
  fs::path canonical = fs::canonical(folder, error);
  if (error) return std::unexpected(cannot_read_catalog(folder, error.message()));
  const std::string name = canonical.filename().string();
  // The root folder resolves to "/", whose last part is empty, so it is turned down here.
  if (name.empty() || name == "." || name == ".." || !platform::is_valid_utf8(name) || !canonical.has_parent_path()) {
    return fail(fmt::format("`{}` has no name of a catalog", shown_path(canonical)));
  }
  return canonical;
}

std::expected<platform::RepositoryTree, ChainedError> open_catalog_tree(const fs::path& folder,
                                                                        std::string_view cannot_open) {
  // The folder is passed twice: once as the place to open and once as the prefix under which its
  // entries are shown.
  auto tree = platform::RepositoryTree::open(folder, zarvek_catalog::catalog_bounds(link_trees(folder)), folder);
  if (!tree) {
    // The format string is a parameter, so fmt cannot check it at compile time. Callers must pass
    // a valid format whose placeholders need no more than the one folder argument; otherwise
    // formatting throws.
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
  // This branch goes on with the path instead of the opened tree, because the sibling catalogs lie
  // outside that tree.
  if (is_project_catalog(catalog)) return load_project_catalog_folder(folder);
  auto files = zarvek_catalog::read_catalog_dir(catalog);
  if (!files) return std::unexpected(cannot_read_catalog(folder, files.error().display()));
  auto loaded = zarvek_catalog::catalog_from_files(*files);
  if (!loaded) {
    return std::unexpected(
        platform::chain(loaded.error()).wrap(fmt::format("the catalog `{}` does not load", shown_path(folder))));
  }
  // The missing name marks the built-in catalog, and `in_catalog_folder` relies on it. The
  // catalogs folder stays empty, as there are no siblings.
  return CatalogFolder{std::nullopt, std::move(*loaded), std::move(*files), {}};
}

std::expected<CatalogFolder, ChainedError> load_catalog_folder(const fs::path& folder) {
  const auto catalog = open_catalog_tree(folder);
  if (!catalog) return std::unexpected(catalog.error());
  return load_catalog_folder(*catalog, folder);
}

bool in_catalog_folder(const CatalogFolder& folder, const zarvek_catalog::Rule& rule) {
  // Both sides are optional, and two empty optionals compare equal. A nameless folder therefore
  // owns the rules without a catalog, while a folder named "team" owns just those marked "team".
  return rule.catalog == folder.name;
}

std::string rule_folder_of(const zarvek_catalog::Rule& rule) {
  // The last slash is the one that counts: id "team/no-eval" gives the slug "no-eval", and with
  // family "style" the result is "style/no-eval". An id without a slash is used whole.
  const std::size_t slash = rule.id.rfind('/');
  const std::string slug = slash == std::string::npos ? rule.id : rule.id.substr(slash + 1);
  return fmt::format("{}/{}", rule.family.value_or(std::string(zarvek_catalog::OWN_RULES_FOLDER)), slug);
}

}  // namespace zarvek_authoring

// The catalogs of a project: each a folder named after the catalog with a catalog.toml that
// gives its code. They are checked one by one, against each other and against the built-in
// catalog, loaded under their name and code, and merged after a copy of the built-in catalog.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zarvek-catalog/catalog.hpp"
#include "zarvek-catalog/catalog_issue.hpp"

namespace zarvek_catalog {

// The merged catalog (the built-in one, then each accepted project catalog in name order), or
// every issue of the first stage that found any. `files` have paths "<catalog>/<path>".
std::expected<Catalog, CatalogError> add_project_catalogs(const Catalog& builtin, std::span<const CatalogFile> files);

// The checks of one catalog's folder name and catalog.toml: its code, or none after
// appending the one issue that refused it.
std::optional<std::string> load_catalog_toml(std::string_view name, const CatalogFile* catalog_toml,
                                             std::span<const std::string> builtin_family_names,
                                             std::vector<CatalogIssue>& issues);

// One warning per project family without `extends` whose name is a built-in family's name.
std::vector<std::string> family_name_clash_warnings(const Catalog& catalog);

}  // namespace zarvek_catalog

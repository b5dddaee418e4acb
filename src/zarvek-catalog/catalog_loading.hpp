// Loading a catalog from its files: classify them, read every family and rule, check each rule
// and its folder, the families and rules against each other and the release history, and
// collect every problem instead of stopping at the first.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "zarvek-catalog/catalog.hpp"
#include "zarvek-catalog/catalog_issue.hpp"

namespace zarvek_catalog {

// Loads one catalog. `context` is absent for the built-in catalog (or a folder read the same
// way); `base_rules` are rules loaded before it that `covered-by` may also name. Every problem
// is appended to `issues`; the result is returned all the same.
LoadedCatalog load_catalog_files(std::span<const CatalogFile> files, const std::optional<CatalogContext>& context,
                                 std::span<const Rule> base_rules, std::vector<CatalogIssue>& issues);

// Loads a catalog without a context or base rules into a Catalog of its own, or fails with
// every issue found.
std::expected<Catalog, CatalogError> catalog_from_files(std::span<const CatalogFile> files);

}  // namespace zarvek_catalog

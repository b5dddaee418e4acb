// The built-in catalog: the compiled-in files of lint/rules loaded like any catalog folder.
#pragma once

#include <expected>

#include "zarvek-catalog/catalog.hpp"
#include "zarvek-catalog/catalog_issue.hpp"

namespace zarvek_catalog {

// A new Catalog of the built-in rules on every call (nothing is cached), or the load's error.
std::expected<Catalog, CatalogError> builtin_catalog();

}  // namespace zarvek_catalog

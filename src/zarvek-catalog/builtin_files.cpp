// The table behind `builtin_catalog_files`, included from the file that the build generates.
#include "zarvek-catalog/builtin_files.hpp"

#include <array>

namespace zarvek_catalog {

namespace {
#include "kBuiltinCatalogFiles.inc"
}  // namespace

std::span<const EmbeddedFile> builtin_catalog_files() { return kBuiltinCatalogFiles; }

}  // namespace zarvek_catalog

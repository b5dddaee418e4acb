// Loading the compiled-in catalog files.
#include "zarvek-catalog/builtin_catalog.hpp"

#include <string>
#include <vector>

#include "zarvek-catalog/builtin_files.hpp"
#include "zarvek-catalog/catalog_loading.hpp"

namespace zarvek_catalog {

std::expected<Catalog, CatalogError> builtin_catalog() {
  std::vector<CatalogFile> files;
  // The embedded views are copied into owned strings in table order, giving catalog_from_files the
  // same kind of list that reading a catalog folder produces.
  for (const EmbeddedFile& file : builtin_catalog_files()) {
    files.push_back(CatalogFile{std::string(file.path), std::string(file.bytes)});
  }
  return catalog_from_files(files);
}

}  // namespace zarvek_catalog

// The built-in catalog's files as compiled into the program. The table is generated at build
// time from the catalog folder lint/rules (cmake/GenerateCatalogTable.cmake); no copy of it is
// kept by hand.
#pragma once

#include <span>
#include <string_view>

namespace zarvek_catalog {

// One compiled-in file: its path relative to the catalog folder, parts separated by "/", and
// its bytes.
struct EmbeddedFile {
  std::string_view path;
  std::string_view bytes;
};

// The files of lint/rules in the order in which a catalog folder is read: history.toml, then
// each family folder by name with its family.toml first, and in each of its rule folders (by
// name) rule.toml, README.md, the rule documents and scripts, then the fragments under config/.
std::span<const EmbeddedFile> builtin_catalog_files();

}  // namespace zarvek_catalog

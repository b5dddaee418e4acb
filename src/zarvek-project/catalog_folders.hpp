// The project's catalog folders, found as the search judges what it finds: the sub-folders of
// the `rule-dirs` folders and the folders of the `catalogs` table, each passed over (with a
// warning) when another user than the runner, root or the owner of the working folder owns it,
// and refused when it is a symbolic link leading out of the project's repository (or out of the
// one that holds the link). Judged on the opened folder, and read from where it lies. A catalog
// that a found configuration places outside the project's repository is read as one reached
// through a link.
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/chained_error.hpp"
#include "platform/file_descriptor.hpp"
#include "platform/io/search_trust.hpp"
#include "zarvek-config/config_discovery.hpp"
#include "zarvek-project/project.hpp"

namespace zarvek_project {

// Where a catalog's files are read from: the folder as it was opened and judged, so that its
// files are read from that very folder, never from a path looked up again.
struct CatalogPlace {
  platform::FileDescriptor folder;
  // the catalog's folder is a symbolic link, or lies outside the project's repository
  bool linked = false;
};

struct FoundCatalogs {
  ProjectCatalogs catalogs;  // name to folder, as the configuration leads to it
  std::map<std::string, CatalogPlace> places;
  // The folder prefixes that the lint walk leaves alone (".zarvek/rules/").
  std::vector<std::string> prefixes;
  // Where links to and in the catalogs may lead: the repository of the project (links resolved).
  std::vector<std::filesystem::path> within;
};

// The catalogs of `loaded`. Those of a configuration named with --config (`named`) are the
// user's choice, whoever owns them; their links are judged all the same.
std::expected<FoundCatalogs, platform::ChainedError> find_catalog_folders(const zarvek_config::LoadedConfig& loaded,
                                                                          const platform::SearchTrust& trust,
                                                                          bool named);

}  // namespace zarvek_project

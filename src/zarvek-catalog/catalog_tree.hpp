// The shape of a catalog's files: which file is a family.toml, a rule.toml, a README, a rule
// document, a script or a configuration fragment, grouped by family folder and rule folder.
// Files of no recognised place are reported as unexpected.
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include "zarvek-catalog/catalog_issue.hpp"
#include "zarvek-catalog/rule_folder_files.hpp"

namespace zarvek_catalog {

struct RuleFolder {
  const CatalogFile* rule_toml = nullptr;  // a later file of the same path takes the place
  const CatalogFile* readme = nullptr;
  FolderFiles documents;  // <name>.yml
  FolderFiles fragments;  // config/<name>.toml
  FolderFiles scripts;    // <name>.py, .js or .mjs
};

struct FamilyFolder {
  const CatalogFile* family_toml = nullptr;
  std::map<std::string, RuleFolder> rule_folders;  // by slug, byte order
};

// Family folders by name, byte order. The files must outlive the tree.
using CatalogTree = std::map<std::string, FamilyFolder>;

// Classifies the files in input order. "history.toml" at the top is left out of the tree (and
// is unexpected when `takes_history` is false); every unexpected file gets an issue.
CatalogTree classify_catalog_files(std::span<const CatalogFile> files, bool takes_history,
                                   std::vector<CatalogIssue>& issues);

}  // namespace zarvek_catalog

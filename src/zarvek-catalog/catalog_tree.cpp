// Classifying a catalog's files by their paths.
#include "zarvek-catalog/catalog_tree.hpp"

#include <string_view>

namespace zarvek_catalog {

namespace {

// Sorts the files of a catalog into family and rule folders by the number of parts in each path
// and by the names at fixed places in it. The tree keeps pointers to the input files and copies
// just the folder names. A path that fits no place becomes an issue and leaves no trace in the
// tree.
constexpr std::string_view kUnexpected =
    "unexpected file: expected history.toml, <family>/family.toml or "
    "<family>/<slug>/{rule.toml,README.md,<implementation>.yml,<script>.py|.js|.mjs,config/<file>.toml}";

// Gives at least one part, and keeps empty ones: `a//b` becomes `a`, an empty part and `b`. The
// parts are views into `path`.
std::vector<std::string_view> path_parts(std::string_view path) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) return parts;
    path.remove_prefix(slash + 1);
  }
}

bool is_script_name(std::string_view name) {
  return name.ends_with(".py") || name.ends_with(".js") || name.ends_with(".mjs");
}

// Puts a file of a rule folder in its place; false when it has none.
bool place_rule_file(const CatalogFile& file, std::span<const std::string_view> parts, CatalogTree& tree) {
  // Looking up the folder creates it, so this is called just once a file is recognised. Otherwise
  // a folder holding nothing but unexpected files would later be reported as missing its
  // rule.toml.
  const auto rule_folder = [&]() -> RuleFolder& {
    return tree[std::string(parts[0])].rule_folders[std::string(parts[1])];
  };
  if (parts.size() == 3) {
    const std::string_view name = parts[2];
    if (name == "rule.toml") {
      rule_folder().rule_toml = &file;
    } else if (name == "README.md") {
      rule_folder().readme = &file;
    } else if (is_script_name(name)) {
      rule_folder().scripts.push_back(&file);
    } else if (name.ends_with(".yml")) {
      rule_folder().documents.push_back(&file);
    } else {
      return false;
    }
    return true;
  }
  if (parts.size() == 4 && parts[2] == "config" && parts[3].ends_with(".toml")) {
    rule_folder().fragments.push_back(&file);
    return true;
  }
  return false;
}

}  // namespace

CatalogTree classify_catalog_files(std::span<const CatalogFile> files, bool takes_history,
                                   std::vector<CatalogIssue>& issues) {
  CatalogTree tree;
  for (const CatalogFile& file : files) {
    const std::vector<std::string_view> parts = path_parts(file.path);
    bool placed = false;
    if (parts.size() == 1) {
      // Accepted without being stored; `load_history` finds the file in the input by its path.
      placed = takes_history && parts[0] == "history.toml";
    } else if (parts.size() == 2) {
      placed = parts[1] == "family.toml";
      if (placed) tree[std::string(parts[0])].family_toml = &file;
    } else {
      placed = place_rule_file(file, parts, tree);
    }
    if (!placed) issues.push_back({file.path, std::string(kUnexpected)});
  }
  return tree;
}

}  // namespace zarvek_catalog

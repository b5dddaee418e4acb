// Loading a project: the configuration (found, or named with `--config`, with the `--config`
// settings merged in), the built-in catalog merged with the project's catalogs, and the rules
// resolved with the command line's selection and `--scope`. Every command that reads a project
// begins here; loading stops at the first problem. A `Project` is read-only once loaded, except
// for its code directories, computed once on first use (safe from several threads).
#pragma once

#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chained_error.hpp"
#include "platform/io/search_trust.hpp"
#include "zarvek-catalog/catalog.hpp"
#include "zarvek-config/config_discovery.hpp"
#include "zarvek-config/resolved_rules.hpp"
#include "zarvek-project/code_dirs.hpp"
#include "zarvek-project/project_args.hpp"

namespace zarvek_project {

// The project's own catalogs: name to folder, by name.
using ProjectCatalogs = std::map<std::string, std::filesystem::path>;

struct Project {
  // The configuration after the `--config` settings and the command-line selection; its
  // `extend-exclude` ends with the folders of the project's catalogs.
  zarvek_config::LoadedConfig config;
  zarvek_catalog::Catalog catalog;     // the built-in catalog merged with the project's
  zarvek_config::ResolvedRules rules;  // after `--scope`
  // Path, NUL, text, NUL of every file read from the project's catalogs, in reading order.
  std::string catalog_text;
  ProjectCatalogs catalogs;
  // Whose files the searches above the project use (the runner, root and, in folders of
  // theirs, a user who controls the tree linted), and the record of what they passed over,
  // shared by the project's walks and its cache folder.
  platform::SearchTrust trust;

  // Filled by `project_code_dirs` on first use.
  struct CodeDirsCell {
    std::once_flag once;
    std::vector<CodeDir> dirs;
  };
  std::unique_ptr<CodeDirsCell> code_dirs = std::make_unique<CodeDirsCell>();
};

// Whose files and folders a command working on `trees` (none: the working folder) uses and
// writes in: the runner's, root's and, in folders of theirs, those of a user who controls the
// trees; what it passes over is told as a warning.
platform::SearchTrust command_trust(const std::vector<std::filesystem::path>& trees);

// `trees`: the paths the command works on (the PATHS of `lint`); none: the working folder.
std::expected<Project, platform::ChainedError> load_project(const ProjectArgs& args,
                                                            const std::vector<std::filesystem::path>& trees = {});

// The project's code directories as the native rules see them (relative to the root, as the
// paths they judge are), computed once: empty without searching when none of "no-tests-in-package",
// "no-notebooks" and "no-artifacts-in-package" is active.
const std::vector<CodeDir>& project_code_dirs(const Project& project);

// The ids of the rules that read the project's code directories.
bool is_layout_rule(std::string_view rule_id);

// Records a catalog of the project; a name met before fails with "the catalog `{}` is in the
// project more than once: `{}` and another folder", naming the folder recorded first.
std::expected<void, platform::ChainedError> add_project_catalog(ProjectCatalogs& catalogs, const std::string& name,
                                                                const std::filesystem::path& folder);

// The folder of a rule of a project catalog: the catalog's folder, the rule's family, then its
// id after "{catalog}/"; none for a rule of the built-in catalog, or when a piece is missing.
std::optional<std::filesystem::path> project_rule_folder(const ProjectCatalogs& catalogs,
                                                         const zarvek_catalog::Rule& rule);

// The folder relative to the root, its parts joined by "/" and followed by "/"
// (".zarvek/rules/"); none when it is not below the root, is the root itself, or holds a part
// that is not a plain name ("..").
std::optional<std::string> catalog_dir_prefix(const std::filesystem::path& root, const std::filesystem::path& folder);

}  // namespace zarvek_project

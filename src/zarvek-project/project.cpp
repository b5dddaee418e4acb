// Project loading, step by step: configuration, settings, catalogs, selection, resolution.
#include "zarvek-project/project.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <system_error>
#include <utility>

#include "platform/pool/worker_pool.hpp"
#include "platform/reader/messages.hpp"
#include "platform/reader/shown_path.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-catalog/builtin_catalog.hpp"
#include "zarvek-catalog/catalog_dir.hpp"
#include "zarvek-catalog/project_catalogs.hpp"
#include "zarvek-config/cli_selection.hpp"
#include "zarvek-config/config_settings.hpp"
#include "zarvek-project/catalog_folders.hpp"
#include "zarvek-project/error_output.hpp"

namespace zarvek_project {

namespace {

using platform::ChainedError;

using platform::reader::one_line;
using platform::reader::shown_path;

// True as soon as one `--config` value is a path; settings alone leave it false. `load_project`
// hands the answer to the search for catalog folders.
bool names_config_file(const ProjectArgs& args) {
  return std::any_of(args.config.begin(), args.config.end(), [](const zarvek_config::ConfigArg& value) {
    return std::holds_alternative<zarvek_config::ConfigArg::File>(value.value);
  });
}

// The working folder, where the search for the configuration starts.
std::expected<std::filesystem::path, ChainedError> working_folder() {
  std::error_code error;
  // The overload with an error code turns a failure, such as a deleted working folder, into a
  // returned error instead of an exception.
  auto cwd = std::filesystem::current_path(error);
  if (error) return std::unexpected(ChainedError(error.message()).wrap("cannot read the working directory"));
  return cwd;
}

// The configuration named with `--config`, or the one found from the working folder upwards,
// with the settings merged in. `linked_file_table` receives the table of a file found through a
// symbolic link, before the settings were merged.
std::expected<zarvek_config::LoadedConfig, ChainedError> load_configuration(
    const ProjectArgs& args, const platform::SearchTrust& trust,
    std::optional<platform::toml::TomlTable>& linked_file_table) {
  // These point into `args.config`, which outlives the call, while the settings' tables are
  // copied. Both lists keep command-line order.
  std::vector<const std::string*> files;
  std::vector<platform::toml::TomlTable> settings;
  for (const auto& value : args.config) {
    if (const auto* file = std::get_if<zarvek_config::ConfigArg::File>(&value.value)) {
      files.push_back(&file->path);
    } else {
      settings.push_back(std::get<zarvek_config::ConfigArg::Setting>(value.value).table);
    }
  }
  // Only files are limited to one; settings may repeat. The check comes before any configuration
  // is read, so a second path is refused whether or not the first one loads.
  if (files.size() > 1) {
    return std::unexpected(ChainedError("more than one configuration file was given with --config: keep only one"));
  }
  std::expected<zarvek_config::LoadedConfig, zarvek_config::ConfigError> loaded;
  if (files.empty()) {
    const auto start = working_folder();
    if (!start) return std::unexpected(start.error());
    loaded = zarvek_config::discover_config(*start, trust);
  } else {
    loaded = zarvek_config::load_config_file(*files.front());
  }
  if (!loaded) return std::unexpected(platform::chain(loaded.error()));
  // This copy has to be taken before the next statement moves `*loaded` into the merge.
  // `load_project` later needs the unmerged table to place a rule error in the linked file.
  if (loaded->linked) linked_file_table = loaded->table;
  auto merged = zarvek_config::apply_config_settings(std::move(*loaded), settings);
  if (!merged) return std::unexpected(platform::chain(merged.error()));
  return std::move(*merged);
}

// `no_preview` is tested first, so it would win if both flags were set. With neither flag the
// result is empty, which differs from an explicit false.
std::optional<bool> preview_choice(const ProjectArgs& args) {
  if (args.no_preview) return false;
  if (args.preview) return true;
  return std::nullopt;
}

// `All` becomes an empty scope, the same result as the fallback after the switch for a value
// outside the three members.
std::optional<zarvek_catalog::Scope> scope_of(ScopeChoice choice) {
  switch (choice) {
    case ScopeChoice::File: return zarvek_catalog::Scope::File;
    case ScopeChoice::Project: return zarvek_catalog::Scope::Project;
    case ScopeChoice::All: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::expected<void, ChainedError> add_project_catalog(ProjectCatalogs& catalogs, const std::string& name,
                                                      const std::filesystem::path& folder) {
  // `emplace` leaves an existing entry as it is, so on a duplicate name `place` points at the
  // folder recorded first, and that is the one the message shows.
  const auto [place, added] = catalogs.emplace(name, folder);
  if (added) return {};
  return std::unexpected(
      ChainedError(fmt::format("the catalog `{}` is in the project more than once: `{}` and another folder",
                               one_line(name), shown_path(place->second))));
}

std::optional<std::filesystem::path> project_rule_folder(const ProjectCatalogs& catalogs,
                                                         const zarvek_catalog::Rule& rule) {
  // For catalog "acme", family "style" and id "acme/no-print" the id is cut after 4 + 1
  // characters, giving "{folder}/style/no-print". The size test refuses the bare id "acme/", which
  // would otherwise yield the family's folder itself.
  if (!rule.catalog || !rule.family || !rule.id.starts_with(*rule.catalog + "/") ||
      rule.id.size() == rule.catalog->size() + 1) {
    return std::nullopt;
  }
  const auto folder = catalogs.find(*rule.catalog);
  // A rule whose catalog is not one of the project's, such as a built-in one, ends here.
  if (folder == catalogs.end()) return std::nullopt;
  return folder->second / *rule.family / std::string_view(rule.id).substr(rule.catalog->size() + 1);
}

std::optional<std::string> catalog_dir_prefix(const std::filesystem::path& root, const std::filesystem::path& folder) {
  // Parts compared as written, "." parts and empty ones (a trailing "/") left out.
  const auto parts = [](const std::filesystem::path& path) {
    std::vector<std::filesystem::path> kept;
    for (const auto& part : path) {
      // Iterating over "rules/" yields "rules" and then an empty part; without this skip a
      // trailing slash would make two spellings of one folder differ.
      if (part.empty() || part == ".") continue;
      kept.push_back(part);
    }
    return kept;
  };
  const auto root_parts = parts(root);
  const auto folder_parts = parts(folder);
  // Refuses the root itself and anything shorter, and also keeps `std::equal` below from reading
  // past the end of `folder_parts`.
  if (folder_parts.size() <= root_parts.size()) return std::nullopt;
  // Whole parts are compared, so "/p/ab" is not taken to be below "/p/a".
  if (!std::equal(root_parts.begin(), root_parts.end(), folder_parts.begin())) return std::nullopt;
  std::string prefix;
  for (auto part = folder_parts.begin() + static_cast<std::ptrdiff_t>(root_parts.size()); part != folder_parts.end();
       ++part) {
    // A root of "." has no parts left and so matches every folder; an absolute folder then reaches
    // this loop and is refused at its "/" part. A ".." is refused because it could lead back out
    // of the root, as in "/p/../q".
    if (*part == ".." || part->has_root_directory() || part->has_root_name()) return std::nullopt;
    prefix += platform::utf8_lossy(part->string()) + "/";
  }
  return prefix;
}

// `project_code_dirs` searches only when one of these ids is active, so a further rule that reads
// the code directories must be listed here or it could be given an empty list.
bool is_layout_rule(std::string_view rule_id) {
  return rule_id == "no-tests-in-package" || rule_id == "no-notebooks" || rule_id == "no-artifacts-in-package";
}

platform::SearchTrust command_trust(const std::vector<std::filesystem::path>& trees) {
  return platform::SearchTrust(trees.empty() ? std::vector<std::filesystem::path>{"."} : trees,
                               [](std::string_view message) { print_warning(message); });
}

std::expected<Project, ChainedError> load_project(const ProjectArgs& args,
                                                  const std::vector<std::filesystem::path>& trees) {
  // Built first because both the search for the configuration and the search for catalog folders
  // take it; the project keeps a copy at the end.
  const platform::SearchTrust trust = command_trust(trees);
  std::optional<platform::toml::TomlTable> linked_file_table;
  auto loaded = load_configuration(args, trust, linked_file_table);
  if (!loaded) return std::unexpected(loaded.error());

  auto builtin = zarvek_catalog::builtin_catalog();
  if (!builtin) return std::unexpected(platform::chain(builtin.error()));

  auto found = find_catalog_folders(*loaded, trust, names_config_file(args));
  if (!found) return std::unexpected(found.error());
  auto& catalogs = found->catalogs;

  std::vector<zarvek_catalog::CatalogFile> files;
  // The map iterates by name, so the order of `files`, and with it `catalog_text`, does not depend
  // on the order in which folders were found. `at` requires a place for every name in `catalogs`.
  for (const auto& [name, folder] : catalogs) {
    CatalogPlace& place = found->places.at(name);
    // The place's folder is moved into the tree, so `place.folder` must not be used after this;
    // messages use the path from `catalogs` instead.
    const auto tree = platform::RepositoryTree::adopt(std::move(place.folder),
                                                      zarvek_catalog::catalog_bounds(found->within), {}, place.linked);
    auto read = zarvek_catalog::read_project_catalog(name, tree);
    if (!read) {
      return std::unexpected(
          ChainedError(read.error().display())
              .wrap(fmt::format("cannot read the catalog `{}` in `{}`", one_line(name), shown_path(folder))));
    }
    std::move(read->begin(), read->end(), std::back_inserter(files));
  }
  // The prefixes are added before the command-line selection, which takes this configuration as
  // its input and whose result replaces it.
  auto& extend_exclude = loaded->config.extend_exclude;
  extend_exclude.insert(extend_exclude.end(), found->prefixes.begin(), found->prefixes.end());

  auto catalog = zarvek_catalog::add_project_catalogs(*builtin, files);
  if (!catalog)
    return std::unexpected(platform::chain(catalog.error()).wrap("the catalogs of the project do not load"));
  for (const auto& warning : zarvek_catalog::family_name_clash_warnings(*catalog)) print_warning(warning);

  // The NUL after each piece keeps the boundaries distinct: path "a" with text "bc" and path "ab"
  // with text "c" would otherwise both add "abc".
  std::string catalog_text;
  for (const auto& file : files) {
    catalog_text += file.path;
    catalog_text += '\0';
    catalog_text += file.text;
    catalog_text += '\0';
  }

  const zarvek_config::CliSelection selection{args.select, args.extend_select, args.ignore, preview_choice(args)};
  auto selected = zarvek_config::apply_cli_selection(loaded->config, *catalog, selection);
  if (!selected) return std::unexpected(platform::chain(selected.error()));
  loaded->config = std::move(*selected);

  auto resolved = zarvek_config::resolve_rules(loaded->config, *catalog);
  if (!resolved) {
    // Without a kept table the error is reported as it is. Otherwise it is passed on with the
    // table before the merge and the one after it.
    if (!linked_file_table) return std::unexpected(platform::chain(resolved.error()));
    return std::unexpected(platform::chain(zarvek_config::placed_in_linked_file(
        std::move(resolved.error()), *loaded->file, *linked_file_table, loaded->table)));
  }

  // The parts are moved only now, since resolving the rules reads the configuration and the
  // catalog, and its error path still needs `loaded`.
  Project project;
  project.config = std::move(*loaded);
  project.catalog = std::move(*catalog);
  project.rules = zarvek_config::apply_scope(std::move(*resolved), scope_of(args.scope));
  project.catalog_text = std::move(catalog_text);
  project.catalogs = std::move(catalogs);
  project.trust = trust;
  return project;
}


const std::vector<CodeDir>& project_code_dirs(const Project& project) {
  // The cell sits behind a pointer, so it can be filled through a const project. A project that
  // has been moved from has no cell and must not be passed here.
  auto& cell = *project.code_dirs;
  // Threads arriving during the first call wait for it to finish, so the list is complete when the
  // reference is returned. If the search throws, the flag stays unset and the next call tries
  // again.
  std::call_once(cell.once, [&] {
    const bool needed = std::any_of(project.rules.entries.begin(), project.rules.entries.end(),
                                    [](const auto& entry) { return entry.active && is_layout_rule(entry.rule.id); });
    // Returning here still counts as the one run: the list stays empty for the life of the
    // project, so the rules must be final before the first call.
    if (!needed) return;
    cell.dirs = find_code_dirs(project.config.config, project.config.root, platform::available_processors());
  });
  return cell.dirs;
}

}  // namespace zarvek_project

// Reading catalog folders from disk.
#include "zarvek-catalog/catalog_dir.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "platform/reader/shown_path.hpp"
#include "platform/text/utf8.hpp"

namespace zarvek_catalog {

namespace fs = std::filesystem;

namespace {

using platform::EntryKind;
using platform::RepositoryTree;

template <class T>
using IoResult = std::expected<T, IoError>;

IoError system_error(std::error_code code) { return IoError{code, code.message()}; }

IoError read_error(const platform::TreeReadError& error) {
  if (!error.refused_link()) return system_error(error.code);
  return IoError{std::make_error_code(std::errc::too_many_symbolic_link_levels), error.display()};
}

// A file of the catalog that cannot be read is named, as a refused link names itself.
IoError file_read_error(const platform::TreeReadError& error) {
  if (error.refused_link()) return read_error(error);
  return IoError{error.code, fmt::format("`{}`: {}", platform::reader::shown_path(error.at), error.code.message())};
}

IoError not_utf8() {
  return IoError{std::make_error_code(std::errc::illegal_byte_sequence), "stream did not contain valid UTF-8"};
}

// Metadata with links followed; a path whose metadata cannot be read is neither kind.
bool is_folder(const fs::path& path) {
  std::error_code ignored;
  return fs::is_directory(path, ignored);
}

// A folder of the walk, and its path relative to the catalog folder ("/" between parts; empty
// for the catalog folder itself).
struct WalkFolder {
  const RepositoryTree& tree;
  std::string relative;

  std::string below(std::string_view name) const {
    const std::string text = platform::utf8_lossy(name);
    return relative.empty() ? text : relative + "/" + text;
  }
};

// The files read so far, in the order of the walk.
class CatalogFileList {
 public:
  std::expected<void, IoError> add(const WalkFolder& folder, const std::string& name) {
    auto file = folder.tree.read(name, platform::kSettingsFileLimit);
    if (!file) return std::unexpected(file_read_error(file.error()));
    if (!platform::is_valid_utf8(file->bytes)) return std::unexpected(not_utf8());
    std::string relative = folder.below(name);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    files_.push_back(CatalogFile{std::move(relative), std::move(file->bytes), file->linked});
    return {};
  }
  // The file `name` when it is there: what is absent (a link that leads nowhere included) or a
  // folder is left out; anything else is read, so that a named pipe, a socket, a device, a link
  // round a loop or one that leaves the catalog's bounds is refused as a link to a file outside
  // them is, and never passed over in silence.
  std::expected<void, IoError> add_if_file(const WalkFolder& folder, const std::string& name) {
    const auto entry = folder.tree.look(name);
    if (!entry && !entry.error().refused_link() &&
        (entry.error().code == std::errc::no_such_file_or_directory ||
         entry.error().code == std::errc::not_a_directory)) {
      return {};
    }
    if (entry && entry->kind == EntryKind::Folder) return {};
    return add(folder, name);
  }
  std::vector<CatalogFile> take() { return std::move(files_); }

 private:
  std::vector<CatalogFile> files_;
};

bool is_implementation_file(std::string_view name) {
  return name.ends_with(".yml") || name.ends_with(".py") || name.ends_with(".js") || name.ends_with(".mjs");
}

// The part after the last "." is exactly "toml", and that "." is not the name's first byte.
bool has_toml_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && dot != 0 && name.substr(dot + 1) == "toml";
}

// Each sub-folder of `folder` in name order, opened under the link rule.
template <class Visit>
std::expected<void, IoError> for_each_folder(const WalkFolder& folder, Visit visit) {
  const auto names = folder.tree.names();
  if (!names) return std::unexpected(read_error(names.error()));
  for (const std::string& name : *names) {
    if (folder.tree.kind_of(name) != EntryKind::Folder) continue;
    auto inner = folder.tree.folder(name);
    if (!inner) return std::unexpected(read_error(inner.error()));
    if (auto done = visit(WalkFolder{*inner, folder.below(name)}, name); !done) return done;
  }
  return {};
}

std::expected<void, IoError> read_rule_folder(const WalkFolder& rule, CatalogFileList& list) {
  if (auto added = list.add_if_file(rule, "rule.toml"); !added) return added;
  if (auto added = list.add_if_file(rule, "README.md"); !added) return added;
  const auto names = rule.tree.names();
  if (!names) return std::unexpected(read_error(names.error()));
  for (const std::string& name : *names) {
    if (!is_implementation_file(platform::utf8_lossy(name))) continue;
    if (auto added = list.add_if_file(rule, name); !added) return added;
  }
  if (rule.tree.kind_of("config") != EntryKind::Folder) return {};
  auto config_tree = rule.tree.folder("config");
  if (!config_tree) return std::unexpected(read_error(config_tree.error()));
  const WalkFolder config{*config_tree, rule.below("config")};
  const auto fragments = config.tree.names();
  if (!fragments) return std::unexpected(read_error(fragments.error()));
  for (const std::string& name : *fragments) {
    if (!has_toml_extension(platform::utf8_lossy(name))) continue;
    if (auto added = list.add_if_file(config, name); !added) return added;
  }
  return {};
}

std::expected<void, IoError> read_catalog_tree(const RepositoryTree& tree, CatalogFileList& list) {
  const WalkFolder root{tree, ""};
  if (auto added = list.add_if_file(root, "history.toml"); !added) return added;
  return for_each_folder(root, [&](const WalkFolder& family, const std::string&) -> std::expected<void, IoError> {
    if (auto added = list.add_if_file(family, "family.toml"); !added) return added;
    return for_each_folder(family,
                           [&](const WalkFolder& rule, const std::string&) { return read_rule_folder(rule, list); });
  });
}

IoResult<RepositoryTree> open_catalog_tree(const fs::path& folder, std::span<const fs::path> also_within, bool linked) {
  auto tree = RepositoryTree::open(folder, catalog_bounds(also_within), {}, linked);
  if (!tree) return std::unexpected(system_error(tree.error()));
  return std::move(*tree);
}

}  // namespace

platform::TreeBounds catalog_bounds(std::span<const fs::path> also_within) {
  return platform::TreeBounds{{also_within.begin(), also_within.end()}, "the catalog and the project"};
}

IoResult<std::vector<CatalogFile>> read_catalog_dir(const RepositoryTree& folder) {
  CatalogFileList list;
  if (auto read = read_catalog_tree(folder, list); !read) return std::unexpected(read.error());
  return list.take();
}

IoResult<std::vector<CatalogFile>> read_catalog_dir(const fs::path& folder, std::span<const fs::path> also_within) {
  auto tree = open_catalog_tree(folder, also_within, false);
  if (!tree) return std::unexpected(tree.error());
  return read_catalog_dir(*tree);
}

IoResult<std::vector<CatalogFile>> read_project_catalog(std::string_view name, const RepositoryTree& folder) {
  CatalogFileList list;
  if (auto added = list.add_if_file(WalkFolder{folder, ""}, "catalog.toml"); !added) {
    return std::unexpected(added.error());
  }
  if (auto read = read_catalog_tree(folder, list); !read) return std::unexpected(read.error());
  std::vector<CatalogFile> files = list.take();
  const std::string prefix = std::string(name) + "/";
  for (auto& file : files) file.path = prefix + file.path;
  return files;
}

IoResult<std::vector<CatalogFile>> read_project_catalogs(const fs::path& folder,
                                                         std::span<const fs::path> also_within) {
  if (!is_folder(folder)) return std::vector<CatalogFile>{};
  auto tree = open_catalog_tree(folder, also_within, false);
  if (!tree) return std::unexpected(tree.error());
  std::vector<CatalogFile> files;
  const auto read = for_each_folder(WalkFolder{*tree, ""}, [&](const WalkFolder& catalog, const std::string& name) {
    auto catalog_files = read_project_catalog(platform::utf8_lossy(name), catalog.tree);
    if (!catalog_files) return std::expected<void, IoError>(std::unexpected(std::move(catalog_files.error())));
    std::move(catalog_files->begin(), catalog_files->end(), std::back_inserter(files));
    return std::expected<void, IoError>();
  });
  if (!read) return std::unexpected(read.error());
  return files;
}

}  // namespace zarvek_catalog

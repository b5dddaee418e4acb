// Reading catalog folders from disk.
#include "zarvek-catalog/catalog_dir.hpp"

#include <fmt/format.h>

#include <algorithm>

#include <fcntl.h>

#include "platform/io/found_entry.hpp"
#include "platform/io/resolved_path.hpp"
#include "platform/read_file.hpp"
#include "platform/reader/messages.hpp"
#include "platform/text/utf8.hpp"

namespace zarvek_catalog {

namespace fs = std::filesystem;

namespace {

template <class T>
using IoResult = std::expected<T, IoError>;

IoError system_error(std::error_code code) { return IoError{code, code.message()}; }

// Metadata with links followed; a path whose metadata cannot be read is neither kind.
bool is_folder(const fs::path& path) {
  std::error_code ignored;
  return fs::is_directory(path, ignored);
}
bool is_file(const fs::path& path) {
  std::error_code ignored;
  return fs::is_regular_file(path, ignored);
}

std::string name_text(const fs::path& path) { return platform::utf8_lossy(path.filename().native()); }

// The entries of one folder, sorted by name in byte order.
IoResult<std::vector<fs::path>> sorted_dir_entries(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return std::unexpected(system_error(error));
  std::vector<fs::path> entries;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return std::unexpected(system_error(error));
    entries.push_back(it->path());
  }
  if (error) return std::unexpected(system_error(error));
  std::sort(entries.begin(), entries.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
  return entries;
}

IoError not_utf8() {
  return IoError{std::make_error_code(std::errc::illegal_byte_sequence), "stream did not contain valid UTF-8"};
}

// A place of the walk: its path on disk and its path relative to the catalog folder.
struct WalkPath {
  fs::path disk;
  std::string relative;  // parts separated by "/"; empty for the catalog folder itself
  fs::path below;        // the same parts as the file system names them

  WalkPath child(const fs::path& entry) const {
    const std::string name = name_text(entry);
    return WalkPath{entry, relative.empty() ? name : relative + "/" + name, below / entry.filename()};
  }
  WalkPath named(std::string_view name) const { return child(disk / name); }
};

// The files read so far, in the order of the walk, and the folders (links resolved) they must
// lie in.
class CatalogFileList {
 public:
  // `folder_linked`: the catalog's folder was itself reached through a symbolic link.
  CatalogFileList(const fs::path& folder, std::span<const fs::path> also_within, bool folder_linked)
      : folder_linked_(folder_linked) {
    folder_place_ = platform::resolved_path(folder);
    if (folder_place_) within_.push_back(*folder_place_);
    for (const fs::path& edge : also_within) {
      if (auto resolved = platform::resolved_path(edge)) within_.push_back(std::move(*resolved));
    }
  }

  // The file is opened, links followed, and judged by where the open file lies: a link swapped
  // in after any check made on its path is still refused. A file that a link below the catalog's
  // folder leads to is read only in the catalog or the project, and never in a `.git` folder.
  std::expected<void, IoError> add(const WalkPath& file) {
    auto opened = platform::RegularFile::open(AT_FDCWD, file.disk.c_str(), true);
    if (!opened) return std::unexpected(system_error(opened.error()));
    const auto place = opened->location();
    const bool through_link = !place || !folder_place_ || *place != *folder_place_ / file.below;
    if (through_link) {
      if (const auto refused = platform::refused_link_place(place, within_)) {
        const std::string_view where = refused->into_git ? "into a .git folder" : "outside the catalog and the project";
        return std::unexpected(IoError{std::make_error_code(std::errc::too_many_symbolic_link_levels),
                                       fmt::format("`{}` leads {} through a symbolic link, so it is not read",
                                                   platform::reader::escaped(file.relative), where)});
      }
    }
    auto text = opened->read_all();
    if (!text) return std::unexpected(system_error(text.error()));
    if (!platform::is_valid_utf8(*text)) return std::unexpected(not_utf8());
    std::string relative = file.relative;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    files_.push_back(CatalogFile{std::move(relative), std::move(*text), folder_linked_ || through_link});
    return {};
  }
  std::expected<void, IoError> add_if_file(const WalkPath& file) {
    if (!is_file(file.disk)) return {};
    return add(file);
  }
  std::vector<CatalogFile> take() { return std::move(files_); }

 private:
  std::optional<fs::path> folder_place_;
  bool folder_linked_;
  std::vector<fs::path> within_;
  std::vector<CatalogFile> files_;
};

bool is_implementation_file(const fs::path& path) {
  const std::string name = name_text(path);
  return name.ends_with(".yml") || name.ends_with(".py") || name.ends_with(".js") || name.ends_with(".mjs");
}

// The part after the last "." is exactly "toml", and that "." is not the name's first byte.
bool has_toml_extension(const fs::path& path) {
  const std::string name = name_text(path);
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && dot != 0 && name.substr(dot + 1) == "toml";
}

std::expected<void, IoError> read_rule_folder(const WalkPath& rule_folder, CatalogFileList& list) {
  if (auto added = list.add_if_file(rule_folder.named("rule.toml")); !added) return added;
  if (auto added = list.add_if_file(rule_folder.named("README.md")); !added) return added;
  const auto entries = sorted_dir_entries(rule_folder.disk);
  if (!entries) return std::unexpected(entries.error());
  for (const fs::path& entry : *entries) {
    if (!is_implementation_file(entry) || !is_file(entry)) continue;
    if (auto added = list.add(rule_folder.child(entry)); !added) return added;
  }
  const WalkPath config = rule_folder.named("config");
  if (!is_folder(config.disk)) return {};
  const auto fragments = sorted_dir_entries(config.disk);
  if (!fragments) return std::unexpected(fragments.error());
  for (const fs::path& fragment : *fragments) {
    if (!is_file(fragment) || !has_toml_extension(fragment)) continue;
    if (auto added = list.add(config.child(fragment)); !added) return added;
  }
  return {};
}

std::expected<void, IoError> read_family_folder(const WalkPath& family_folder, CatalogFileList& list) {
  if (auto added = list.add_if_file(family_folder.named("family.toml")); !added) return added;
  const auto entries = sorted_dir_entries(family_folder.disk);
  if (!entries) return std::unexpected(entries.error());
  for (const fs::path& entry : *entries) {
    if (!is_folder(entry)) continue;
    if (auto read = read_rule_folder(family_folder.child(entry), list); !read) return read;
  }
  return {};
}

std::expected<void, IoError> read_catalog_tree(const fs::path& folder, CatalogFileList& list) {
  const WalkPath root{folder, "", {}};
  if (auto added = list.add_if_file(root.named("history.toml")); !added) return added;
  const auto entries = sorted_dir_entries(folder);
  if (!entries) return std::unexpected(entries.error());
  for (const fs::path& entry : *entries) {
    if (!is_folder(entry)) continue;
    if (auto read = read_family_folder(root.child(entry), list); !read) return read;
  }
  return {};
}

// Whether the entry itself is a symbolic link.
bool is_link(const fs::path& path) {
  std::error_code ignored;
  return fs::is_symlink(path, ignored);
}

}  // namespace

IoResult<std::vector<CatalogFile>> read_catalog_dir(const fs::path& folder, std::span<const fs::path> also_within) {
  CatalogFileList list(folder, also_within, false);
  if (auto read = read_catalog_tree(folder, list); !read) return std::unexpected(read.error());
  return list.take();
}

IoResult<std::vector<CatalogDirEntry>> list_catalog_dirs(const fs::path& folder) {
  if (!is_folder(folder)) return std::vector<CatalogDirEntry>{};
  const auto entries = sorted_dir_entries(folder);
  if (!entries) return std::unexpected(entries.error());
  std::vector<CatalogDirEntry> folders;
  for (const fs::path& entry : *entries) {
    if (is_folder(entry)) folders.push_back(CatalogDirEntry{name_text(entry), entry});
  }
  return folders;
}

IoResult<std::vector<CatalogFile>> read_project_catalog(std::string_view name, const fs::path& folder,
                                                        std::span<const fs::path> also_within, bool folder_linked) {
  CatalogFileList list(folder, also_within, folder_linked);
  if (auto added = list.add_if_file(WalkPath{folder, "", {}}.named("catalog.toml")); !added) {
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
  const auto catalogs = list_catalog_dirs(folder);
  if (!catalogs) return std::unexpected(catalogs.error());
  std::vector<CatalogFile> files;
  for (const auto& catalog : *catalogs) {
    auto catalog_files = read_project_catalog(catalog.name, catalog.path, also_within, is_link(catalog.path));
    if (!catalog_files) return std::unexpected(std::move(catalog_files.error()));
    for (auto& file : *catalog_files) files.push_back(std::move(file));
  }
  return files;
}

}  // namespace zarvek_catalog

// Finding the project's catalog folders and judging each as it is opened.
#include "zarvek-project/catalog_folders.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/io/folder_at.hpp"
#include "platform/io/found_entry.hpp"
#include "platform/io/resolved_path.hpp"
#include "platform/reader/messages.hpp"
#include "platform/reader/shown_path.hpp"
#include "platform/text/utf8.hpp"

namespace zarvek_project {

namespace {

using platform::ChainedError;

using platform::reader::one_line;
using platform::reader::shown_path;

// Opens the catalog folder `name` of the folder `parent_fd` (at `parent`) as the search judges
// what it finds: none when it is absent or passed over; its place when it is used. A catalog
// folder that is a link is followed only into `within` (the project's repository) or the
// repository that holds the link.
std::expected<std::optional<CatalogPlace>, ChainedError> found_catalog_place(
    const platform::FileDescriptor& parent_fd, const std::filesystem::path& parent, const std::string& name,
    const platform::SearchTrust& trust, const std::vector<std::filesystem::path>& within) {
  const std::filesystem::path path = parent / name;
  const platform::LinkEdges edges = [&] {
    std::vector<std::filesystem::path> edges = within;
    const auto place = platform::location_of(parent_fd.get());
    if (auto repository = place ? platform::repository_of(*place, trust) : std::nullopt) {
      edges.push_back(std::move(*repository));
    }
    return edges;
  };
  auto folder = platform::open_found_folder(parent_fd.get(), name, path, trust, edges);
  if (!folder) {
    if (folder.error().into_git) {
      return std::unexpected(ChainedError(fmt::format(
          "the catalog folder `{}` is a symbolic link into a .git folder, so it is not read", shown_path(path))));
    }
    if (folder.error().leads_out) {
      return std::unexpected(ChainedError(fmt::format(
          "the catalog folder `{}` is a symbolic link that leads outside the repository that holds it, so it is not "
          "read",
          shown_path(path))));
    }
    return std::unexpected(ChainedError(folder.error().code.message())
                               .wrap(fmt::format("cannot read the catalog folder `{}`", shown_path(path))));
  }
  if (!*folder) return std::nullopt;
  const auto place = platform::location_of((*folder)->get());
  if (!place) {
    return std::unexpected(
        ChainedError(fmt::format("cannot tell where the catalog folder `{}` lies", shown_path(path))));
  }
  const auto parent_place = platform::location_of(parent_fd.get());
  const bool linked = !parent_place || *place != *parent_place / name;
  return CatalogPlace{std::move(**folder), linked};
}

// A catalog that a found configuration places outside the project's repository `within` (through
// a link, or by the path it gives: "/srv/rules", "../elsewhere") may be any folder of the
// machine, and is read as one reached through a link: a problem in it is told by its place. What
// a configuration named with --config names is taken as the user's, like the configuration.
void judge_catalog_place(CatalogPlace& place, const std::vector<std::filesystem::path>& within, bool named) {
  if (named || place.linked) return;
  const auto lies = platform::location_of(place.folder.get());
  place.linked = !lies || !platform::lies_in_any(*lies, within);
}

// Whether the configuration names a catalog, or a folder of catalogs that is there.
bool has_catalog_folders(const zarvek_config::LoadedConfig& loaded) {
  if (!loaded.config.catalogs.empty()) return true;
  return std::any_of(loaded.config.rule_dirs.begin(), loaded.config.rule_dirs.end(), [&](const auto& dir) {
    std::error_code error;
    return std::filesystem::exists(loaded.root / dir, error);
  });
}

// The catalogs of the `rule-dirs` folders and of the `catalogs` table.
std::expected<void, ChainedError> find_in_config(const zarvek_config::LoadedConfig& loaded,
                                                 const platform::SearchTrust& trust, bool named, FoundCatalogs& found) {
  const auto& within = found.within;
  auto& prefixes = found.prefixes;
  const auto add = [&](const std::string& name, const std::filesystem::path& folder,
                       CatalogPlace& place) -> std::expected<void, ChainedError> {
    if (auto added = add_project_catalog(found.catalogs, name, folder); !added) return added;
    judge_catalog_place(place, within, named);
    found.places.emplace(name, std::move(place));
    return {};
  };
  for (const auto& dir : loaded.config.rule_dirs) {
    const auto joined = loaded.root / dir;
    if (auto prefix = catalog_dir_prefix(loaded.root, joined)) prefixes.push_back(std::move(*prefix));
    const auto cannot_read = [&](const std::string& message) {
      return std::unexpected(
          ChainedError(message).wrap(fmt::format("cannot read the catalogs of the project in `{}`", one_line(dir))));
    };
    auto folder = platform::open_folder(joined);
    if (!folder) {
      // a missing folder holds no catalog
      if (folder.error() == std::errc::no_such_file_or_directory || folder.error() == std::errc::not_a_directory) {
        continue;
      }
      return cannot_read(folder.error().message());
    }
    auto names = platform::entry_names_at(*folder);
    if (!names) return cannot_read(names.error().message());
    std::sort(names->begin(), names->end());
    for (const auto& name : *names) {
      auto place = found_catalog_place(*folder, joined, name, trust, within);
      if (!place) return std::unexpected(place.error());
      if (!*place) continue;
      if (auto added = add(platform::utf8_lossy(name), joined / name, **place); !added) return added;
    }
  }
  for (const auto& [name, source] : loaded.config.catalogs) {
    const auto joined = loaded.root / source.path;
    // a ".." right after a link climbs from where the link leads, as the folder is opened
    const auto normal = std::filesystem::path(platform::climbed_as_read(joined.native())).lexically_normal();
    const auto last = (normal.has_filename() ? normal : normal.parent_path()).filename();
    const auto parent = (normal.has_filename() ? normal : normal.parent_path()).parent_path();
    std::optional<CatalogPlace> place;
    if (!last.empty() && last != "..") {
      // a named folder: judged like one that a listing found
      auto parent_fd = platform::open_folder(parent.empty() ? std::filesystem::path(".") : parent);
      if (parent_fd) {
        auto found = found_catalog_place(*parent_fd, parent, last.string(), trust, within);
        if (!found) return std::unexpected(found.error());
        place = std::move(*found);
      }
    }
    if (!place) {
      std::error_code error;
      if (!std::filesystem::is_directory(joined, error)) {
        return std::unexpected(ChainedError(fmt::format("the catalog `{}` is declared at `{}`, which is not a folder",
                                                        one_line(name), one_line(source.path))));
      }
      // passed over; or a path that names no entry to judge ("/", "..")
      if (!last.empty() && last != "..") continue;
      auto opened = platform::open_folder(joined);
      if (!opened) {
        return std::unexpected(ChainedError(opened.error().message())
                                   .wrap(fmt::format("cannot read the catalog folder `{}`", shown_path(joined))));
      }
      place = CatalogPlace{std::move(*opened), false};
    }
    if (auto prefix = catalog_dir_prefix(loaded.root, joined)) prefixes.push_back(std::move(*prefix));
    if (auto added = add(name, joined, *place); !added) return added;
  }
  return {};
}

}  // namespace

std::expected<FoundCatalogs, ChainedError> find_catalog_folders(const zarvek_config::LoadedConfig& loaded,
                                                                const platform::SearchTrust& trust, bool named) {
  FoundCatalogs found;
  if (has_catalog_folders(loaded)) {
    if (auto repository = platform::repository_of(loaded.root, trust)) found.within.push_back(std::move(*repository));
  }
  const platform::SearchTrust owners = named ? platform::SearchTrust::anyone() : trust;
  if (auto done = find_in_config(loaded, owners, named, found); !done) return std::unexpected(done.error());
  return found;
}

}  // namespace zarvek_project

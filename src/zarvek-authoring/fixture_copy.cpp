// Fixture trees copied into scratch folders, and scratch folders made afresh.
#include "zarvek-authoring/fixture_copy.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/io/folder_at.hpp"
#include "platform/io/resolved_path.hpp"
#include "platform/io/write_place.hpp"
#include "platform/read_file.hpp"
#include "platform/reader/shown_path.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-authoring/export_files.hpp"

namespace zarvek_authoring {

namespace {

namespace fs = std::filesystem;
using platform::ChainedError;

using platform::reader::shown_path;

std::unexpected<ChainedError> system_error(const std::error_code& error, std::string context) {
  return std::unexpected(ChainedError(error.message()).wrap(std::move(context)));
}

// The system's error, wrapped in the copy's text for it when it has one.
std::unexpected<ChainedError> copy_error(const std::error_code& error, std::string_view text, const fs::path& path) {
  if (text.empty()) return std::unexpected(ChainedError(error.message()));
  return system_error(error, fmt::format(fmt::runtime(text), shown_path(path)));
}

// `chain` holds the resolved folders from the tree down to `folder`.
std::expected<void, ChainedError> check_folder(const fs::path& rule_folder, const fs::path& folder,
                                               std::vector<fs::path>& chain) {
  std::error_code error;
  fs::directory_iterator listing(folder, error);
  if (error) return {};  // the copy reports a folder it cannot list
  // In name order, so that of several faults the same one is reported on every file system.
  std::vector<fs::directory_entry> entries;
  for (; listing != fs::directory_iterator(); listing.increment(error)) entries.push_back(*listing);
  if (error) return system_error(error, fmt::format("cannot read `{}`", shown_path(folder)));
  std::sort(entries.begin(), entries.end());
  for (const fs::directory_entry& item : entries) {
    const fs::path entry = item.path();
    const bool link = item.is_symlink(error);
    if (error) return system_error(error, fmt::format("cannot read `{}`", shown_path(entry)));
    fs::path resolved = link ? fs::canonical(entry, error) : fs::weakly_canonical(entry, error);
    if (error) return system_error(error, fmt::format("`{}` is a link that leads nowhere", shown_path(entry)));
    if (link && !platform::lies_under(resolved, rule_folder)) {
      return std::unexpected(ChainedError(fmt::format("`{}` links outside the folder of its rule, to `{}`: not copied",
                                                      shown_path(entry), shown_path(resolved))));
    }
    if (!fs::is_directory(resolved, error)) continue;
    if (std::find(chain.begin(), chain.end(), resolved) != chain.end()) {
      return std::unexpected(ChainedError(fmt::format("`{}` links to a folder that holds it", shown_path(entry))));
    }
    chain.push_back(resolved);
    if (auto checked = check_folder(rule_folder, entry, chain); !checked) return checked;
    chain.pop_back();
  }
  return {};
}

}  // namespace

std::expected<void, ChainedError> check_fixture_links(const fs::path& rule_folder, const fs::path& tree) {
  std::error_code error;
  const fs::path root = fs::canonical(rule_folder, error);
  if (error) return system_error(error, fmt::format("cannot read `{}`", shown_path(rule_folder)));
  const fs::path start = fs::canonical(tree, error);
  if (error) return {};
  if (!platform::lies_under(start, root)) {
    return std::unexpected(ChainedError(fmt::format("`{}` links outside the folder of its rule, to `{}`: not copied",
                                                    shown_path(tree), shown_path(start))));
  }
  std::vector<fs::path> chain{start};
  return check_folder(root, tree, chain);
}

std::expected<void, ChainedError> copy_fixture_tree(const fs::path& source, const platform::FileDescriptor& target,
                                                    const fs::path& target_path, std::string_view prefix,
                                                    std::vector<std::string>* copied, const CopyTexts& texts) {
  std::error_code error;
  fs::directory_iterator entries(source, error);
  if (error) return copy_error(error, texts.cannot_list, source);
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    const fs::directory_entry& entry = *entries;
    const std::string name = entry.path().filename().string();
    const bool folder = entry.is_directory(error);
    if (error) return std::unexpected(ChainedError(error.message()));
    if (folder) {
      const std::string inner = fmt::format("{}/{}", prefix, platform::utf8_lossy(name));
      auto made = platform::open_place_below(target, target_path, name, true);
      if (!made && made.error().is_link()) return std::unexpected(symbolic_link_error(made.error().at));
      if (!made) return copy_error(made.error().code, texts.cannot_create, target_path / name);
      if (auto done = copy_fixture_tree(entry.path(), made->fd, target_path / name, inner, copied, texts); !done) {
        return done;
      }
      continue;
    }
    // read like every other file, so that a named pipe or a device is refused, not waited on
    const auto bytes = platform::read_whole_file(entry.path());
    if (!bytes) return copy_error(bytes.error(), texts.cannot_copy, entry.path());
    const fs::perms mode = entry.status(error).permissions();
    if (error) return copy_error(error, texts.cannot_copy, entry.path());
    // A file of the same name is there only when a second tree is copied over the first.
    auto written = platform::write_new_file_at(target, name, *bytes, mode);
    if (!written && written.error() == std::errc::file_exists) {
      written = platform::replace_file_at(target, name, *bytes, mode);
    }
    if (!written) return copy_error(written.error(), texts.cannot_copy, entry.path());
    if (copied) copied->push_back(fmt::format("{}/{}", prefix, platform::utf8_lossy(name)));
  }
  if (error) return std::unexpected(ChainedError(error.message()));
  return {};
}

std::expected<platform::FileDescriptor, ChainedError> fresh_scratch(const platform::WritePlace& parent,
                                                                    std::string_view name) {
  const fs::path scratch = parent.path() / name;
  auto folder = open_write_folder(parent, true);
  if (!folder) return std::unexpected(folder.error());
  if (auto removed = platform::remove_tree_at(*folder, name); !removed) {
    return system_error(removed.error(), fmt::format("cannot empty `{}`", shown_path(scratch)));
  }
  auto made = platform::open_folder_below(*folder, std::string(name), true);
  if (!made) return std::unexpected(cannot_create_error(scratch, made.error().code));
  return std::move(made->fd);
}

}  // namespace zarvek_authoring

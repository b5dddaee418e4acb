// Fixture trees copied into scratch folders, and scratch folders made afresh.
#include "zarvek-authoring/fixture_copy.hpp"

#include <fmt/format.h>

#include <fcntl.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/io/folder_at.hpp"
#include "platform/io/write_place.hpp"
#include "platform/reader/shown_path.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-authoring/export_files.hpp"

namespace zarvek_authoring {

namespace {

namespace fs = std::filesystem;
using platform::ChainedError;
using platform::RepositoryTree;

using platform::reader::shown_path;

std::unexpected<ChainedError> system_error(const std::error_code& error, std::string context) {
  return std::unexpected(ChainedError(error.message()).wrap(std::move(context)));
}

// The system's error, wrapped in the copy's text for it when it has one.
std::unexpected<ChainedError> copy_error(const std::error_code& error, std::string_view text, const fs::path& path) {
  if (text.empty()) return std::unexpected(ChainedError(error.message()));
  return system_error(error, fmt::format(fmt::runtime(text), shown_path(path)));
}

// The error of a read below a fixture tree: a refused link as it is; the system's error in the
// copy's text, or alone when the copy has none.
std::unexpected<ChainedError> tree_error(const platform::TreeReadError& error, std::string_view text) {
  if (!error.refused_link() && text.empty()) return std::unexpected(ChainedError(error.code.message()));
  return std::unexpected(error.chained(text));
}

// The folders that hold the one being walked, from the top of the fixture tree down.
using Holders = std::vector<platform::FolderIdentity>;

// A folder about to be walked, which must not be one that holds it: a link round a loop would
// be walked for ever.
std::expected<RepositoryTree, ChainedError> enter(RepositoryTree inner, Holders& holders) {
  const auto identity = inner.identity();
  if (identity && std::find(holders.begin(), holders.end(), *identity) != holders.end()) {
    return std::unexpected(
        ChainedError(fmt::format("`{}` links to a folder that holds it", shown_path(inner.shown()))));
  }
  // pushed in any case, as the caller pops it when the folder is done
  holders.push_back(identity.value_or(platform::FolderIdentity{}));
  return inner;
}

// The most folders looked at above the target of a copy: far more than any path is deep.
constexpr int kMostFoldersAbove = 4096;

// The folder open at `target` and every folder that holds it, up to the root. A copy made
// inside the tree it copies (a scratch folder below a working folder within a catalog) leaves
// these out, so that it never copies what it is writing into itself.
Holders destination_of(const platform::FileDescriptor& target) {
  Holders folders;
  int at = target.get();
  platform::FileDescriptor above;
  for (int step = 0; step < kMostFoldersAbove; ++step) {
    const auto identity = platform::open_folder_identity(at);
    // the root is its own parent
    if (!identity || std::find(folders.begin(), folders.end(), *identity) != folders.end()) break;
    folders.push_back(*identity);
    platform::FileDescriptor parent(::openat(at, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid()) break;
    above = std::move(parent);
    at = above.get();
  }
  return folders;
}

// Looks at every entry of `folder` at any depth: whether any is a file. What cannot be opened or
// listed holds none; a refused link is an error.
std::expected<bool, ChainedError> survey_folder(const RepositoryTree& folder, Holders& holders) {
  const auto names = folder.names();
  if (!names) return false;
  bool holds_file = false;
  for (const std::string& name : *names) {
    const auto entry = folder.look(name);
    if (!entry && entry.error().refused_link()) return std::unexpected(ChainedError(entry.error().display()));
    if (!entry) continue;
    if (entry->kind != platform::EntryKind::Folder) {
      holds_file = holds_file || entry->kind == platform::EntryKind::File;
      continue;
    }
    auto inner = folder.folder(name);
    if (!inner && inner.error().refused_link()) return std::unexpected(ChainedError(inner.error().display()));
    if (!inner) continue;
    auto entered = enter(std::move(*inner), holders);
    if (!entered) return std::unexpected(entered.error());
    auto found = survey_folder(*entered, holders);
    holders.pop_back();
    if (!found) return found;
    holds_file = holds_file || *found;
  }
  return holds_file;
}

std::expected<void, ChainedError> copy_folder(const RepositoryTree& source, const platform::FileDescriptor& target,
                                              const fs::path& target_path, std::string_view prefix, CopiedFiles& copied,
                                              const CopyTexts& texts, Holders& holders, const Holders& destination) {
  const auto names = source.names();
  if (!names) return tree_error(names.error(), texts.cannot_list);
  for (const std::string& name : *names) {
    const std::string inner_prefix = fmt::format("{}/{}", prefix, platform::utf8_lossy(name));
    if (source.kind_of(name) == platform::EntryKind::Folder) {
      auto inner = source.folder(name);
      if (!inner) return tree_error(inner.error(), texts.cannot_list);
      if (const auto identity = inner->identity();
          identity && std::find(destination.begin(), destination.end(), *identity) != destination.end()) {
        continue;
      }
      auto entered = enter(std::move(*inner), holders);
      if (!entered) return std::unexpected(entered.error());
      auto made = platform::open_place_below(target, target_path, name, true, platform::kPrivateFolderMode);
      if (!made && made.error().is_link()) return std::unexpected(symbolic_link_error(made.error().at));
      if (!made) return copy_error(made.error().code, texts.cannot_create, target_path / name);
      auto done =
          copy_folder(*entered, made->fd, target_path / name, inner_prefix, copied, texts, holders, destination);
      holders.pop_back();
      if (!done) return done;
      continue;
    }
    // read like every other file, so that a named pipe or a device is refused, not waited on
    auto file = source.read(name);
    if (!file) return tree_error(file.error(), texts.cannot_copy);
    // A file of the same name is there only when a second tree is copied over the first.
    auto written = platform::write_new_kept_file_at(target, name, file->bytes, file->permissions);
    if (!written && written.error() == std::errc::file_exists) {
      written = platform::replace_kept_file_at(target, name, file->bytes, file->permissions);
    }
    if (!written) return copy_error(written.error(), texts.cannot_copy, source.shown() / name);
    copied.names.push_back(inner_prefix);
    copied.linked = copied.linked || file->linked;
  }
  return {};
}

// The folder `side` of `rule` with the holders of its walk.
std::expected<RepositoryTree, platform::TreeReadError> side_folder(const RepositoryTree& rule, const fs::path& side,
                                                                   Holders& holders) {
  auto folder = rule.folder(side);
  if (!folder) return folder;
  if (const auto identity = folder->identity()) holders.push_back(*identity);
  return folder;
}

}  // namespace

std::expected<RepositoryTree, ChainedError> rule_fixtures_tree(const RepositoryTree& rule) {
  auto confined = rule.confined("the folder of its rule");
  if (!confined) return std::unexpected(confined.error().chained("cannot read `{}`"));
  return std::move(*confined);
}

std::expected<bool, ChainedError> survey_fixture_tree(const RepositoryTree& rule, const fs::path& side) {
  Holders holders;
  auto folder = side_folder(rule, side, holders);
  if (!folder && folder.error().refused_link()) return std::unexpected(ChainedError(folder.error().display()));
  if (!folder) return false;
  return survey_folder(*folder, holders);
}

std::expected<void, ChainedError> copy_fixture_tree(const RepositoryTree& source, const fs::path& side,
                                                    const platform::FileDescriptor& target, const fs::path& target_path,
                                                    std::string_view prefix, CopiedFiles& copied,
                                                    const CopyTexts& texts) {
  Holders holders;
  auto folder = side_folder(source, side, holders);
  if (!folder) return tree_error(folder.error(), texts.cannot_list);
  return copy_folder(*folder, target, target_path, prefix, copied, texts, holders, destination_of(target));
}

std::expected<platform::ScratchFolder, ChainedError> fresh_scratch(const platform::KeptPlace& parent,
                                                                   std::string_view name) {
  const fs::path scratch = parent.place.path() / name;
  auto folder = open_kept_write_folder(parent, true);
  if (!folder) return std::unexpected(folder.error());
  // made here, private, or not at all: a folder that appeared meanwhile is never taken for it
  auto made = platform::ScratchFolder::make_afresh(*folder, parent.place.path(), name, parent.trust);
  if (!made && !made.error().emptying) return std::unexpected(cannot_create_error(scratch, made.error().place.code));
  if (!made) {
    const std::string cannot_empty = fmt::format("cannot empty `{}`", shown_path(scratch));
    const platform::PlaceError& error = made.error().place;
    if (error.passed_over != platform::PassedOver::No) {
      return std::unexpected(platform::passed_over_error(error.passed_over).wrap(cannot_empty));
    }
    // whose the folder that refused is, and why: what an earlier run of another user left
    if (error.shut) return std::unexpected(platform::shut_out_error(error).wrap(cannot_empty));
    return system_error(error.code, cannot_empty);
  }
  return std::move(*made);
}

}  // namespace zarvek_authoring

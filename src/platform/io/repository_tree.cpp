// Repository files opened name by name from an open folder, links judged on what was opened.
#include "platform/io/repository_tree.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <fmt/format.h>

#include "platform/io/folder_at.hpp"
#include "platform/io/found_entry.hpp"
#include "platform/io/resolved_path.hpp"
#include "platform/read_file.hpp"
#include "platform/reader/shown_path.hpp"

namespace platform {

namespace fs = std::filesystem;

namespace {

// Reads `errno`, so it must be called before anything else that may change it.
std::error_code last_error() { return {errno, std::system_category()}; }

TreeReadError system_error(std::error_code code, fs::path at) {
  return TreeReadError{TreeReadError::Kind::System, code, std::move(at), {}};
}

// The names of a relative path; an absolute path or a ".." would leave the tree.
std::expected<std::vector<std::string>, std::error_code> names_of(const fs::path& relative) {
  if (relative.has_root_path()) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  std::vector<std::string> names;
  for (const fs::path& part : relative) {
    // Iterating "a/./b/" yields "a", ".", "b" and an empty last part; only "a" and "b" are kept. A
    // path of nothing but such parts gives an empty list, which the callers handle themselves.
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::unexpected(std::make_error_code(std::errc::invalid_argument));
    names.push_back(part.string());
  }
  return names;
}

// `flags` decides about links: `O_NOFOLLOW` makes a link at `name` fail, 0 follows it. Gives a
// negative value with `errno` set on failure.
int open_folder_at(int at, const std::string& name, int flags) {
  int fd;
  do {
    fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

EntryKind kind_of_mode(mode_t mode) {
  if (S_ISDIR(mode)) return EntryKind::Folder;
  if (S_ISREG(mode)) return EntryKind::File;
  return EntryKind::Other;
}

}  // namespace

std::string TreeReadError::display() const {
  switch (kind) {
    case Kind::IntoGit:
      return fmt::format("`{}` leads into a .git folder through a symbolic link, so it is not read",
                         reader::shown_path(at));
    case Kind::LeadsOut:
      return fmt::format("`{}` leads outside {} through a symbolic link, so it is not read", reader::shown_path(at),
                         bounds);
    // Only this kind carries a system code, whose message is returned below.
    case Kind::System: break;
  }
  return code.message();
}

ChainedError TreeReadError::chained(std::string_view context) const {
  // A refusal is already a whole sentence with its path, so `context` is left out. Otherwise
  // `context` is a format string with the path as its one argument, checked only at run time: a
  // malformed one throws.
  if (refused_link()) return ChainedError(display());
  return ChainedError(code.message()).wrap(fmt::format(fmt::runtime(context), reader::shown_path(at)));
}

// Where a walk ended. `linked` is true when any step of the walk, or the tree's own folder, came
// through a symbolic link.
struct RepositoryTree::Reached {
  FileDescriptor folder;
  bool linked = false;
};

std::expected<RepositoryTree, std::error_code> RepositoryTree::open(const fs::path& folder, const TreeBounds& bounds,
                                                                    fs::path shown, bool linked) {
  auto fd = open_folder(folder);
  if (!fd) return std::unexpected(fd.error());
  return adopt(std::move(*fd), bounds, std::move(shown), linked);
}

std::expected<RepositoryTree, std::error_code> RepositoryTree::open_in_repository(const fs::path& folder,
                                                                                  fs::path shown) {
  std::vector<fs::path> repository;
  // When the folder cannot be resolved the list stays empty, and the bounds are only the place of
  // the opened folder, which `adopt` adds.
  if (auto found = repository_of(folder, SearchTrust::anyone())) repository.push_back(std::move(*found));
  return open(folder, TreeBounds{std::move(repository), "the repository that holds it"}, std::move(shown));
}

RepositoryTree RepositoryTree::adopt(FileDescriptor folder, const TreeBounds& bounds, fs::path shown, bool linked) {
  std::vector<fs::path> within;
  // The place is asked of the open descriptor, not of the path it was opened by, so it is that of
  // the folder really held.
  if (auto place = location_of(folder.get())) within.push_back(std::move(*place));
  for (const fs::path& edge : bounds.also_within) {
    // An edge that cannot be resolved is dropped, which can only narrow where links may lead.
    if (auto resolved = resolved_path(edge)) within.push_back(std::move(*resolved));
  }
  return RepositoryTree(std::move(folder), std::move(within), bounds.name, std::move(shown), linked);
}

// Turns the verdict on a link's place into an error that names `at`, the path as shown. The
// bounds' name goes only with `LeadsOut`, the one message that uses it.
std::optional<TreeReadError> RepositoryTree::refusal(const std::optional<fs::path>& place, const fs::path& at) const {
  const auto refused = refused_link_place(place, within_);
  if (!refused) return std::nullopt;
  if (refused->into_git) return TreeReadError{TreeReadError::Kind::IntoGit, {}, at, {}};
  return TreeReadError{TreeReadError::Kind::LeadsOut, {}, at, bounds_name_};
}

std::expected<RepositoryTree::Reached, TreeReadError> RepositoryTree::reach(const std::vector<std::string>& parts,
                                                                            std::size_t count) const {
  // The walk starts from a duplicate, so that replacing `reached.folder` at each step leaves the
  // tree's own descriptor open. With `count` 0 the duplicate itself is the result.
  Reached reached{FileDescriptor(::fcntl(folder_.get(), F_DUPFD_CLOEXEC, 0)), linked_};
  if (!reached.folder.valid()) return std::unexpected(system_error(last_error(), shown_));
  fs::path at = shown_;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& name = parts[i];
    at /= name;
    // Each name is opened from the folder just reached, never from a whole path, so renaming a
    // folder already passed cannot redirect the rest of the walk.
    FileDescriptor next(open_folder_at(reached.folder.get(), name, O_NOFOLLOW));
    if (!next.valid()) {
      const std::error_code error = last_error();
      // A link fails with ELOOP, or with ENOTDIR under O_DIRECTORY. Whatever the name is by
      // now, it is opened again and judged by where the opened folder lies; a file fails again.
      const bool link = error == std::errc::too_many_symbolic_link_levels || error == std::errc::not_a_directory;
      if (!link) return std::unexpected(system_error(error, at));
      next = FileDescriptor(open_folder_at(reached.folder.get(), name, 0));
      if (!next.valid()) return std::unexpected(system_error(last_error(), at));
      // The judgement falls on the folder now open, before any name is looked up in it; a refusal
      // returns without going further.
      if (auto refused = refusal(location_of(next.get()), at)) return std::unexpected(std::move(*refused));
      reached.linked = true;
    }
    reached.folder = std::move(next);
  }
  return reached;
}

struct RepositoryTree::Held {
  FileDescriptor folder;  // the folder that holds the entry, open while the entry is
  HeldFile entry;
  bool linked = false;
};

std::expected<RepositoryTree::Held, TreeReadError> RepositoryTree::hold(const std::vector<std::string>& parts,
                                                                        const fs::path& at) const {
  // Walks to the parent only, as the last name may be a file. `parts` must not be empty, or the
  // subtraction would wrap round; `read` and `look` return earlier for that case.
  auto reached = reach(parts, parts.size() - 1);
  if (!reached) return std::unexpected(std::move(reached.error()));
  const char* name = parts.back().c_str();
  bool linked = reached->linked;
  auto entry = HeldFile::hold(reached->folder.get(), name, false);
  // ELOOP: the name was a link when it was held; whatever it is by now, what the second hold
  // gives is judged by where it lies before anything opens it
  if (!entry && entry.error() == std::errc::too_many_symbolic_link_levels) {
    entry = HeldFile::hold(reached->folder.get(), name, true);
    if (entry) {
      if (auto refused = refusal(entry->location(), at)) return std::unexpected(std::move(*refused));
      linked = true;
    }
  }
  // Reached with the first hold's error when the name was no link, or with the second's when
  // following the link failed.
  if (!entry) return std::unexpected(system_error(entry.error(), at));
  return Held{std::move(reached->folder), std::move(*entry), linked};
}

std::expected<TreeFile, TreeReadError> RepositoryTree::read(const fs::path& relative, std::uint64_t most) const {
  // For an absolute `relative`, joining gives that path alone, so the error of `names_of` names it
  // as it was passed.
  const fs::path at = shown_ / relative;
  const auto parts = names_of(relative);
  if (!parts) return std::unexpected(system_error(parts.error(), at));
  // No names left, as for "" or ".", means the tree's own folder, which has no bytes to read.
  if (parts->empty()) return std::unexpected(system_error(std::make_error_code(std::errc::is_a_directory), at));
  auto held = hold(*parts, at);
  if (!held) return std::unexpected(std::move(held.error()));
  // Opened for reading only here, after `hold` has accepted where the entry lies.
  auto file = held->entry.open(most);
  if (!file) return std::unexpected(system_error(file.error(), at));
  const fs::perms permissions = file->permissions();
  auto bytes = file->read_all();
  if (!bytes) return std::unexpected(system_error(bytes.error(), at));
  return TreeFile{std::move(*bytes), held->linked, permissions};
}

std::expected<TreeEntry, TreeReadError> RepositoryTree::look(const fs::path& relative) const {
  const fs::path at = shown_ / relative;
  const auto parts = names_of(relative);
  if (!parts) return std::unexpected(system_error(parts.error(), at));
  // The tree's own folder is already open, so no entry needs to be held.
  if (parts->empty()) return TreeEntry{EntryKind::Folder, linked_};
  auto held = hold(*parts, at);
  if (!held) return std::unexpected(std::move(held.error()));
  // The kind comes from the held entry's mode; nothing is opened for reading, so looking at a
  // named pipe does not wait for a writer.
  return TreeEntry{kind_of_mode(held->entry.mode()), held->linked};
}

std::expected<RepositoryTree, TreeReadError> RepositoryTree::folder(const fs::path& relative) const {
  const auto parts = names_of(relative);
  if (!parts) return std::unexpected(system_error(parts.error(), shown_ / relative));
  // Here the last name is walked too, so it must be a folder; an empty path gives a second tree on
  // the same folder.
  auto reached = reach(*parts, parts->size());
  if (!reached) return std::unexpected(std::move(reached.error()));
  // The bounds are passed on unchanged: a link below the subfolder may lead wherever one in this
  // tree may.
  return RepositoryTree(std::move(reached->folder), within_, bounds_name_, shown_ / relative, reached->linked);
}

std::expected<RepositoryTree, TreeReadError> RepositoryTree::confined(std::string bounds_name) const {
  FileDescriptor again(::fcntl(folder_.get(), F_DUPFD_CLOEXEC, 0));
  if (!again.valid()) return std::unexpected(system_error(last_error(), shown_));
  // With no further edges, `adopt` bounds the new tree by this folder's own place. For a tree at
  // /r/a bounded by /r, a link to /r/b is followed before this call and refused after it.
  return adopt(std::move(again), TreeBounds{{}, std::move(bounds_name)}, shown_, linked_);
}

std::expected<std::vector<std::string>, TreeReadError> RepositoryTree::names() const {
  auto names = entry_names_at(folder_);
  if (!names) return std::unexpected(system_error(names.error(), shown_));
  // A directory lists its entries in no fixed order; sorting makes the result repeatable.
  std::sort(names->begin(), names->end());
  return std::move(*names);
}

EntryKind RepositoryTree::kind_of(std::string_view name) const {
  struct stat info {};
  // Flags 0 follow a link, so the kind is its target's, and the tree's bounds are not consulted.
  // Any failure counts as absent, a link that leads nowhere included. The copy supplies the
  // terminating null that a view may lack.
  if (::fstatat(folder_.get(), std::string(name).c_str(), &info, 0) != 0) return EntryKind::Absent;
  return kind_of_mode(info.st_mode);
}

std::optional<FolderIdentity> RepositoryTree::identity() const { return open_folder_identity(folder_.get()); }

}  // namespace platform

// Found entries opened without following links, then judged on the open descriptor.
#include "platform/io/found_entry.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/io/folder_at.hpp"
#include "platform/io/resolved_path.hpp"

namespace platform {

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

bool is_link_at(int folder_fd, const std::string& name, struct stat& info) {
  return ::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// An open that failed for one of these reasons finds nothing there to use.
bool means_absent(const std::error_code& code) {
  return code == std::errc::no_such_file_or_directory || code == std::errc::not_a_directory ||
         code == std::errc::is_a_directory || code == std::errc::too_many_symbolic_link_levels ||
         code == FileReadError::NotRegularFile;
}

// An entry that is there but did not open: passed over when it belongs to someone untrusted (so
// that another user's unreadable file cannot stop the search), absent when it cannot even be
// looked at, else the error.
std::expected<std::nullopt_t, FoundEntryError> judge_unopened(int folder_fd, const std::string& name,
                                                              const std::filesystem::path& path,
                                                              const SearchTrust& trust, std::error_code code) {
  struct stat info {};
  if (::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  if (!trust.admits(path, Ownership::of(info), owner_of_open(folder_fd))) return std::nullopt;
  return std::unexpected(FoundEntryError{false, false, code});
}

// Why a link whose target was opened is refused, if it is (`refused_link_place`).
std::optional<FoundEntryError> refused_place(const std::optional<std::filesystem::path>& place,
                                             const LinkEdges& edges) {
  if (!place || !edges) return FoundEntryError{true, false, {}};
  return refused_link_place(place, edges());
}

// Who owns the folder that holds the opened target of a link; none when it cannot be told.
std::optional<Ownership> target_holder(const std::optional<std::filesystem::path>& place) {
  if (!place) return std::nullopt;
  struct stat info {};
  if (::stat(place->parent_path().c_str(), &info) != 0) return std::nullopt;
  return Ownership::of(info);
}

}  // namespace

// A `.git` folder's files (the repository's configuration, with credentials in remote
// addresses) are nobody's configuration, catalog or rule.
std::optional<FoundEntryError> refused_link_place(const std::optional<std::filesystem::path>& place,
                                                  const std::vector<std::filesystem::path>& folders) {
  if (!place) return FoundEntryError{true, false, {}};
  const auto edge = std::find_if(folders.begin(), folders.end(),
                                 [&](const std::filesystem::path& folder) { return lies_under(*place, folder); });
  if (edge == folders.end()) return FoundEntryError{true, false, {}};
  for (const auto& part : place->lexically_relative(*edge)) {
    if (part == ".git") return FoundEntryError{false, true, {}};
  }
  return std::nullopt;
}

bool lies_in_any(const std::filesystem::path& path, const std::vector<std::filesystem::path>& folders) {
  return std::any_of(folders.begin(), folders.end(),
                     [&](const std::filesystem::path& folder) { return lies_under(path, folder); });
}

std::expected<std::optional<FoundFile>, FoundEntryError> open_found_file(int folder_fd, std::string_view name_view,
                                                                         const std::filesystem::path& path,
                                                                         const SearchTrust& trust,
                                                                         const LinkEdges& edges) {
  const std::string name(name_view);
  const auto holder = owner_of_open(folder_fd);
  // Only a held entry that passed is opened for reading: a pipe is never opened, so its writer
  // is not woken, and a link's target is opened only where it may lead.
  const auto opened = [](const HeldFile& entry,
                         bool linked) -> std::expected<std::optional<FoundFile>, FoundEntryError> {
    auto file = entry.open(kSettingsFileLimit);
    if (!file) return std::unexpected(FoundEntryError{false, false, file.error()});
    return FoundFile{std::move(*file), linked};
  };
  auto entry = HeldFile::hold(folder_fd, name.c_str(), false);
  if (entry) {
    // a folder of that name is no configuration, and is not there for the search
    if (entry->folder() || !trust.admits(path, entry->owner(), holder)) return std::nullopt;
    return opened(*entry, false);
  }
  struct stat link {};
  if (entry.error() != std::errc::too_many_symbolic_link_levels || !is_link_at(folder_fd, name, link)) {
    if (means_absent(entry.error())) return std::nullopt;
    return judge_unopened(folder_fd, name, path, trust, entry.error());
  }
  if (!trust.admits(path, Ownership::of(link), holder)) return std::nullopt;
  // A trusted link is a file put there to be read: one that leads nowhere or round in a loop
  // cannot be, and says so as a named pipe in its place does, rather than leaving the search to
  // go on to another configuration or none.
  auto target = HeldFile::hold(folder_fd, name.c_str(), true);
  if (!target) return std::unexpected(FoundEntryError{false, false, target.error()});
  if (target->folder()) return std::nullopt;
  // judged on what is held: whatever the name meanwhile became, this is what is opened
  const auto place = target->location();
  if (auto refused = refused_place(place, edges)) return std::unexpected(*refused);
  if (!trust.admits(path, target->owner(), target_holder(place))) return std::nullopt;
  return opened(*target, true);
}

std::expected<std::optional<FileDescriptor>, FoundEntryError> open_found_folder(int folder_fd,
                                                                                std::string_view name_view,
                                                                                const std::filesystem::path& path,
                                                                                const SearchTrust& trust,
                                                                                const LinkEdges& edges) {
  const std::string name(name_view);
  const auto open_at = [&](int flags) {
    int fd;
    do {
      fd = ::openat(folder_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
    } while (fd < 0 && errno == EINTR);
    return FileDescriptor(fd);
  };
  const auto holder = owner_of_open(folder_fd);
  const auto owner_admitted = [&](const FileDescriptor& fd, const std::optional<Ownership>& in) {
    const auto owner = owner_of_open(fd.get());
    return owner && trust.admits(path, *owner, in);
  };
  FileDescriptor folder = open_at(O_NOFOLLOW);
  if (folder.valid()) {
    if (!owner_admitted(folder, holder)) return std::nullopt;
    return folder;
  }
  const std::error_code code = last_error();
  struct stat link {};
  if (!is_link_at(folder_fd, name, link)) {
    if (means_absent(code)) return std::nullopt;
    return judge_unopened(folder_fd, name, path, trust, code);
  }
  if (!trust.admits(path, Ownership::of(link), holder)) return std::nullopt;
  folder = open_at(0);
  if (!folder.valid()) {
    const std::error_code target_code = last_error();
    if (means_absent(target_code)) return std::nullopt;
    return std::unexpected(FoundEntryError{false, false, target_code});
  }
  const auto place = location_of(folder.get());
  if (auto refused = refused_place(place, edges)) return std::unexpected(*refused);
  if (!owner_admitted(folder, target_holder(place))) return std::nullopt;
  return folder;
}

bool holds_trusted_git(int folder_fd, const std::filesystem::path& folder, const SearchTrust& trust) {
  struct stat entry {};
  if (::fstatat(folder_fd, ".git", &entry, AT_SYMLINK_NOFOLLOW) != 0) return false;
  struct stat through {};
  // a link counts only when it leads to something
  if (S_ISLNK(entry.st_mode) && ::fstatat(folder_fd, ".git", &through, 0) != 0) return false;
  return trust.admits(folder / ".git", Ownership::of(entry), owner_of_open(folder_fd));
}

std::optional<std::filesystem::path> repository_of(const std::filesystem::path& folder, const SearchTrust& trust) {
  const auto resolved = resolved_path(folder);
  if (!resolved) return std::nullopt;
  for (std::filesystem::path at = *resolved;; at = at.parent_path()) {
    if (auto fd = open_folder(at, FolderAccess::Search); fd && holds_trusted_git(fd->get(), at, trust)) return at;
    if (at == at.parent_path()) break;
  }
  return resolved;
}

}  // namespace platform

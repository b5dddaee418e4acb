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
  if (!trust.admits(path, info.st_uid)) return std::nullopt;
  return std::unexpected(FoundEntryError{false, code});
}

// Whether the place of the open descriptor lies in the folders a link may lead into.
bool leads_inside(const std::optional<std::filesystem::path>& place, const LinkEdges& edges) {
  return place && edges && lies_in_any(*place, edges());
}

}  // namespace

bool lies_in_any(const std::filesystem::path& path, const std::vector<std::filesystem::path>& folders) {
  return std::any_of(folders.begin(), folders.end(),
                     [&](const std::filesystem::path& folder) { return lies_under(path, folder); });
}

std::expected<std::optional<RegularFile>, FoundEntryError> open_found_file(int folder_fd, std::string_view name_view,
                                                                           const std::filesystem::path& path,
                                                                           const SearchTrust& trust,
                                                                           const LinkEdges& edges) {
  const std::string name(name_view);
  auto file = RegularFile::open(folder_fd, name.c_str(), false);
  if (file) {
    if (!trust.admits(path, file->owner())) return std::nullopt;
    return std::move(*file);
  }
  struct stat link {};
  if (file.error() != std::errc::too_many_symbolic_link_levels || !is_link_at(folder_fd, name, link)) {
    if (means_absent(file.error())) return std::nullopt;
    return judge_unopened(folder_fd, name, path, trust, file.error());
  }
  if (!trust.admits(path, link.st_uid)) return std::nullopt;
  auto target = RegularFile::open(folder_fd, name.c_str(), true);
  if (!target) {
    if (means_absent(target.error())) return std::nullopt;
    return std::unexpected(FoundEntryError{false, target.error()});
  }
  // judged on what was opened: whatever the name meanwhile became, these are its bytes
  if (!leads_inside(target->location(), edges)) return std::unexpected(FoundEntryError{true, {}});
  if (!trust.admits(path, target->owner())) return std::nullopt;
  return std::move(*target);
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
  const auto owner_admitted = [&](const FileDescriptor& fd) {
    struct stat info {};
    return ::fstat(fd.get(), &info) == 0 && trust.admits(path, info.st_uid);
  };
  FileDescriptor folder = open_at(O_NOFOLLOW);
  if (folder.valid()) {
    if (!owner_admitted(folder)) return std::nullopt;
    return folder;
  }
  const std::error_code code = last_error();
  struct stat link {};
  if (!is_link_at(folder_fd, name, link)) {
    if (means_absent(code)) return std::nullopt;
    return judge_unopened(folder_fd, name, path, trust, code);
  }
  if (!trust.admits(path, link.st_uid)) return std::nullopt;
  folder = open_at(0);
  if (!folder.valid()) {
    const std::error_code target_code = last_error();
    if (means_absent(target_code)) return std::nullopt;
    return std::unexpected(FoundEntryError{false, target_code});
  }
  if (!leads_inside(location_of(folder.get()), edges)) return std::unexpected(FoundEntryError{true, {}});
  if (!owner_admitted(folder)) return std::nullopt;
  return folder;
}

bool holds_trusted_git(int folder_fd, const std::filesystem::path& folder, const SearchTrust& trust) {
  struct stat entry {};
  if (::fstatat(folder_fd, ".git", &entry, AT_SYMLINK_NOFOLLOW) != 0) return false;
  struct stat through {};
  // a link counts only when it leads to something
  if (S_ISLNK(entry.st_mode) && ::fstatat(folder_fd, ".git", &through, 0) != 0) return false;
  return trust.admits(folder / ".git", entry.st_uid);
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

// Folders by device and inode, and the leading part of a path that is a given folder.
#include "platform/io/folder_identity.hpp"

#include <sys/stat.h>

#include <algorithm>

namespace platform {

namespace {

std::optional<FolderIdentity> identity_of_status(const struct stat& info) {
  if (!S_ISDIR(info.st_mode)) return std::nullopt;
  return FolderIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

std::optional<FolderIdentity> folder_identity(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return identity_of_status(info);
}

std::optional<FolderIdentity> open_folder_identity(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return identity_of_status(info);
}

std::optional<FolderIdentity> RememberedFolders::identity(const std::string& path) {
  if (const auto found = seen_.find(path); found != seen_.end()) return found->second;
  return seen_.emplace(path, folder_identity(path)).first->second;
}

std::optional<LeadingFolder> leading_folder(std::string_view path, std::span<const FolderIdentity> folders,
                                            RememberedFolders* remembered) {
  if (!path.starts_with('/') || folders.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
  std::string leading;
  // the leading part is the path up to `end`: "/" first, then up to each later "/"
  for (std::size_t end = 1;; end = std::min(path.find('/', end + 1), path.size())) {
    leading.assign(path.substr(0, end));
    // an empty component ("a//b", a trailing "/") names the folder before it again
    if (end == 1 || !leading.ends_with('/')) {
      if (const auto identity = remembered != nullptr ? remembered->identity(leading) : folder_identity(leading)) {
        const auto found = std::find(folders.begin(), folders.end(), *identity);
        if (found != folders.end()) {
          const std::size_t rest = end == 1 ? 1 : std::min(path.size(), end + 1);
          return LeadingFolder{static_cast<std::size_t>(found - folders.begin()), rest};
        }
      }
    }
    if (end >= path.size()) return std::nullopt;
  }
}

}  // namespace platform

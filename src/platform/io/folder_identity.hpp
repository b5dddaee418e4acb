// Which folder a path names, as the system knows it: a folder is the same whatever path reaches
// it, through a symbolic link or not, so two spellings of one folder are told apart from two
// folders by their device and inode, never by their text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {

struct FolderIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FolderIdentity&) const = default;
};

// The identity of the folder at `path`, links followed; none when it cannot be looked at or is
// not a folder.
std::optional<FolderIdentity> folder_identity(const std::filesystem::path& path);
// The identity of the folder open at the descriptor `fd`; none when it cannot be looked at or
// is not a folder.
std::optional<FolderIdentity> open_folder_identity(int fd);

// What the system said of each folder looked at, for a run of paths that share their first
// parts (the paths named on a command line): each is asked of the system once.
class RememberedFolders {
 public:
  std::optional<FolderIdentity> identity(const std::string& path);

 private:
  std::unordered_map<std::string, std::optional<FolderIdentity>> seen_;
};

// The shortest leading part of an absolute path (its first components, the "/" alone first)
// that is one of `folders`: which of them, and where the rest of the path starts (after the
// "/" that follows that part; the size of the path when the whole path is the folder). Each
// part is looked at as the system resolves it, links and ".." included. None for a relative
// path, and when no part is one of them.
struct LeadingFolder {
  std::size_t folder = 0;
  std::size_t rest = 0;
};
std::optional<LeadingFolder> leading_folder(std::string_view path, std::span<const FolderIdentity> folders,
                                            RememberedFolders* remembered = nullptr);

}  // namespace platform

// The walk that gives a tree to an heir: system calls alone.
#include "platform/tree_hand_over.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/folder_entries.hpp"

namespace platform {

namespace {

// The mode that an entry given where the heir's group shares the tree gets: a folder the
// group's whole access and set-group-id (2770), so that what is made in it takes the group;
// anything else the group's reading, never its writing, nor a set-id bit. Nobody else may
// write to either.
mode_t shared_mode(mode_t mode) {
  if (S_ISDIR(mode)) return S_ISGID | S_IRWXU | S_IRWXG;
  return (mode & (S_IRWXU | S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH)) | S_IRGRP;
}

// "/proc/self/fd/{fd}", which names the file open at `fd` itself, an O_PATH descriptor's too.
void descriptor_path(int fd, std::array<char, 32>& path) {
  constexpr char kPrefix[] = "/proc/self/fd/";
  std::size_t at = 0;
  for (; kPrefix[at] != '\0'; ++at) path[at] = kPrefix[at];
  std::array<char, 12> digits{};
  std::size_t count = 0;
  for (unsigned value = static_cast<unsigned>(fd); count == 0 || value > 0; value /= 10) {
    digits[count++] = static_cast<char>('0' + value % 10);
  }
  while (count > 0) path[at++] = digits[--count];
  path[at] = '\0';
}

// Gives the entry `info` tells of, open at `fd` (a link itself; a folder open for reading, or
// anything through an O_PATH descriptor), to `heir`, with the group's access where the group
// shares the tree. The owner before the mode: a change of owner may drop bits of the mode.
void give(int fd, const struct stat& info, const Heir& heir) {
  (void)::fchownat(fd, "", heir.owner, heir.group, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW);
  if (!heir.group_shares || S_ISLNK(info.st_mode)) return;
  const mode_t mode = shared_mode(info.st_mode);
  if (::fchmod(fd, mode) == 0 || errno != EBADF) return;
  // an O_PATH descriptor, which fchmod refuses: the file it names, through /proc
  std::array<char, 32> path{};
  descriptor_path(fd, path);
  (void)::chmod(path.data(), mode);
}

// What a folder is, as the system tells it: the same folder whatever name or descriptor it was
// reached through.
struct FolderId {
  dev_t device = 0;
  ino_t inode = 0;
};

// The read position right after the entry of the open folder `folder` that is the folder `id`,
// looked for from the start; -1 when it is not there. An entry whose listed inode is that of
// `id` is looked at first; a folder on which another is mounted (or a file system whose listing
// tells other numbers) is found by looking at each folder it holds.
off_t position_after(int folder, const FolderId& id) {
  for (const bool by_listed_inode : {true, false}) {
    if (::lseek(folder, 0, SEEK_SET) < 0) return -1;
    off_t found = -1;
    (void)visit_folder_entries(folder, [&](const dirent64& entry) {
      if (entry.d_type != DT_DIR && entry.d_type != DT_UNKNOWN) return true;
      if (by_listed_inode && entry.d_ino != id.inode) return true;
      struct stat info {};
      if (::fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode) ||
          info.st_dev != id.device || info.st_ino != id.inode) {
        return true;
      }
      found = entry.d_off;
      return false;
    });
    if (found >= 0) return found;
  }
  return -1;
}

// Hands over what lies below the folder open for reading at `top`, innermost first, each entry
// opened without following a link and judged and given through what was opened: an entry
// swapped meanwhile is never given in its stead. The walk holds one descriptor for each folder
// on its way down, up to `kHandOverHeldLevels`, and goes on in a folder, once it has come back
// up, after the entry it went down into. Below that depth the deepest held descriptor is
// replaced by each folder the walk goes down into; coming back up, the folder above is opened
// through "..", listed afresh and gone on with after the entry that is the folder it came from.
void hand_over_below(int top, const Heir& heir, uid_t runner) {
  std::array<int, kHandOverHeldLevels + 1> levels{};
  levels[0] = top;
  std::size_t depth = 0;
  // how many folders below `levels[depth]`'s own level the walk is in the folder it holds there
  std::size_t beyond = 0;
  for (;;) {
    const int at = levels[depth];
    int inner = -1;
    (void)visit_folder_entries(at, [&](const dirent64& entry) {
      const int held = open_retrying(at, entry.d_name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
      struct stat info {};
      if (held < 0 || ::fstat(held, &info) != 0) {
        if (held >= 0) ::close(held);
        return true;
      }
      if (!S_ISDIR(info.st_mode)) {
        // a file with other names may be someone else's file linked in
        if (info.st_nlink == 1 && info.st_uid == runner) give(held, info, heir);
      } else {
        inner = open_retrying(held, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // one that cannot be read is given as it is, as a file is
        if (inner < 0 && info.st_uid == runner) give(held, info, heir);
        // a held folder goes on from its read position; one beyond them by what it holds
        if (inner >= 0 && depth < kHandOverHeldLevels && ::lseek(at, entry.d_off, SEEK_SET) < 0) {
          ::close(inner);
          inner = -1;
        }
      }
      ::close(held);
      return inner < 0;
    });
    if (inner >= 0) {
      if (depth < kHandOverHeldLevels) {
        levels[++depth] = inner;
      } else {
        ::close(at);
        levels[depth] = inner;
        ++beyond;
      }
      continue;
    }
    if (depth == 0) return;
    struct stat info {};
    const bool known = ::fstat(at, &info) == 0;
    if (known && info.st_uid == runner) give(at, info, heir);
    if (beyond == 0) {
      ::close(at);
      --depth;
      continue;
    }
    // back up through "..", which leads where the walk came from in a tree that nobody else
    // changes, to go on after the entry it came from; a folder that cannot be told, opened or
    // found there ends the walk below the held levels
    const int above = known ? open_retrying(at, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    ::close(at);
    const off_t after = above >= 0 ? position_after(above, FolderId{info.st_dev, info.st_ino}) : -1;
    if (after < 0 || ::lseek(above, after, SEEK_SET) < 0) {
      if (above >= 0) ::close(above);
      while (depth > 1) ::close(levels[--depth]);
      return;
    }
    levels[depth] = above;
    --beyond;
  }
}

}  // namespace

std::error_code give_owner(int fd, uid_t owner, gid_t group) noexcept {
  const auto refused = [] { return errno == EPERM || errno == EINVAL; };
  if (::fchown(fd, owner, group) == 0) return {};
  if (!refused()) return {errno, std::system_category()};
  if (::fchown(fd, static_cast<uid_t>(-1), group) == 0 || refused()) return {};
  return {errno, std::system_category()};
}

void hand_over_tree(int folder, const Heir& heir) noexcept {
  const uid_t runner = ::geteuid();
  // read through a descriptor of its own, whatever `folder` was opened for
  const int top = open_retrying(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top >= 0) hand_over_below(top, heir, runner);
  const int given = top >= 0 ? top : folder;
  struct stat info {};
  if (::fstat(given, &info) == 0 && info.st_uid == runner) {
    (void)give_owner(given, heir.owner, heir.group);
    if (heir.group_shares) (void)::fchmod(given, shared_mode(info.st_mode));
  }
  if (top >= 0) ::close(top);
}

void hand_over_tree(const FileDescriptor& folder, const Heir& heir) noexcept { hand_over_tree(folder.get(), heir); }

}  // namespace platform

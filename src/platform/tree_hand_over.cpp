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

// A folder of the walk: open for reading, its read position where the walk goes on in it, and
// whether it is to be given once all that is in it has been.
struct Level {
  int fd = -1;
  bool give = false;
};

// Gives the entry open at `fd` (a link itself, a folder through a descriptor of it) to `heir`.
void give(int fd, const Heir& heir) {
  (void)::fchownat(fd, "", heir.owner, heir.group, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW);
}

// Hands over what lies below the folder open for reading at `top`, innermost first, each entry
// opened without following a link and judged and given through what was opened: an entry
// swapped meanwhile is never given in its stead. The walk holds one descriptor for each folder
// on its way down, and goes on in a folder, once it has come back up, after the entry it went
// down into.
void hand_over_below(int top, const Heir& heir, uid_t runner) {
  std::array<Level, kHandOverDepth + 1> levels{};
  levels[0] = Level{top, false};
  std::size_t depth = 0;
  for (;;) {
    Level& at = levels[depth];
    Level inner;
    (void)visit_folder_entries(at.fd, [&](const dirent64& entry) {
      const int held = open_retrying(at.fd, entry.d_name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
      struct stat info {};
      if (held < 0 || ::fstat(held, &info) != 0) {
        if (held >= 0) ::close(held);
        return true;
      }
      if (!S_ISDIR(info.st_mode)) {
        // a file with other names may be someone else's file linked in
        if (info.st_nlink == 1 && info.st_uid == runner) give(held, heir);
      } else if (depth < kHandOverDepth) {
        inner = Level{open_retrying(held, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), info.st_uid == runner};
        // one that cannot be read is given as it is, as a file is
        if (inner.fd < 0 && inner.give) give(held, heir);
        if (inner.fd >= 0 && ::lseek(at.fd, entry.d_off, SEEK_SET) < 0) {
          ::close(inner.fd);
          inner.fd = -1;
        }
      }
      ::close(held);
      return inner.fd < 0;
    });
    if (inner.fd >= 0) {
      levels[++depth] = inner;
      continue;
    }
    if (depth == 0) return;
    if (at.give) give(at.fd, heir);
    ::close(at.fd);
    --depth;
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
  if (::fstat(given, &info) == 0 && info.st_uid == runner) (void)give_owner(given, heir.owner, heir.group);
  if (top >= 0) ::close(top);
}

void hand_over_tree(const FileDescriptor& folder, const Heir& heir) noexcept { hand_over_tree(folder.get(), heir); }

}  // namespace platform

// Giving a tree that root made to another user: the walk that the keeper of a scratch folder runs
// when the folder's life ends (platform/io/scratch_folder.hpp), and the giving of one entry that
// the program makes in another user's folder (platform/io/hand_over.hpp). It lies below both, as
// both use it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <system_error>

#include "platform/file_descriptor.hpp"

namespace platform {

// A user and a group to give files to, and whether that group shares the folder they go into
// (`Ownership::shared_with_group`): what a tree hands over there takes the group's access too.
struct Heir {
  uid_t owner;
  gid_t group;
  bool group_shares = false;
};

// Gives the open file or folder `fd` to `owner` and `group` as far as this process may: a
// refusal (EPERM, or EINVAL for an id that this process's user namespace does not map) leaves
// it ours, or gives it the group alone when that is one of ours. Other failures are returned.
std::error_code give_owner(int fd, uid_t owner, gid_t group) noexcept;

// How many folders below the handed folder `hand_over_tree` holds open at once, each with its
// read position: a folder deeper than that is walked through one descriptor more, and the walk
// comes back up from it through "..".
inline constexpr std::size_t kHandOverHeldLevels = 128;

// Gives everything below the open folder `folder` that belongs to this process's user, and then
// `folder` itself, to `heir`, innermost first, so that the heir gets no folder before what is in
// it is theirs, at any depth. Where the heir's group shares the tree, each folder given gets the
// group's whole access (2770) and each other entry the group's reading and never its writing,
// whatever the umask of the programs that made them. A symbolic link is given as itself, never
// followed; a file with more than one link is left as it is, as it may be someone else's file
// linked in. What cannot be given stays as it is: the heir finds it as root left it, as if
// nothing were handed. `folder` may be open for anything, O_PATH included.
//
// The tree must be one that nobody else may change while it is walked (its folders are this
// user's alone until each is given, innermost first): the walk comes back up from a folder
// deeper than it holds through that folder's "..".
//
// It makes system calls alone, allocates nothing and takes no lock, so that the forked copy of
// a process with threads may call it; it holds at most `kHandOverHeldLevels` descriptors and a
// few more, whatever the depth.
void hand_over_tree(int folder, const Heir& heir) noexcept;
void hand_over_tree(const FileDescriptor& folder, const Heir& heir) noexcept;

}  // namespace platform

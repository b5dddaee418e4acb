// Giving a tree that root made to another user: the walk that platform/io/hand_over.hpp offers
// to the program (which says when and to whom) and that a keeper runs for what its child made
// (platform/process/child_keeper.hpp). It lies below both, as both use it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <system_error>

#include "platform/file_descriptor.hpp"

namespace platform {

// A user and a group to give files to.
struct Heir {
  uid_t owner;
  gid_t group;
};

// Gives the open file or folder `fd` to `owner` and `group` as far as this process may: a
// refusal (EPERM, or EINVAL for an id that this process's user namespace does not map) leaves
// it ours, or gives it the group alone when that is one of ours. Other failures are returned.
std::error_code give_owner(int fd, uid_t owner, gid_t group) noexcept;

// How many folders deep below the handed folder `hand_over_tree` goes: a folder deeper than
// that stays as it is, with all that is in it.
inline constexpr std::size_t kHandOverDepth = 128;

// Gives everything below the open folder `folder` that belongs to this process's user, and then
// `folder` itself, to `heir`, innermost first, so that the heir gets no folder before what is in
// it is theirs. A symbolic link is given as itself, never followed; a file with more than one
// link is left as it is, as it may be someone else's file linked in. What cannot be given stays
// as it is: the heir finds it as root left it, as if nothing were handed. `folder` may be open
// for anything, O_PATH included.
//
// It makes system calls alone, allocates nothing and takes no lock, so that the forked copy of
// a process with threads may call it; it holds one descriptor for each folder on its way down.
void hand_over_tree(int folder, const Heir& heir) noexcept;
void hand_over_tree(const FileDescriptor& folder, const Heir& heir) noexcept;

}  // namespace platform

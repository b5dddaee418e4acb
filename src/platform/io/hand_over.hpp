// What root makes in a folder of another user is handed to that user. A folder or file that the
// program makes for its own use (a scratch or cache folder, what is written in it, what the
// programs run there leave) becomes the owner's of the folder that holds it, with that folder's
// group, so that their own next run can empty and replace it: a CI job running as root in the
// checkout of its CI user leaves nothing there that the user cannot remove. Nothing is handed
// while the runner is not root, nor in a folder of root's.
#pragma once

#include <sys/types.h>

#include <optional>
#include <system_error>

#include "platform/file_descriptor.hpp"

namespace platform {

// A user and a group to give files to.
struct Heir {
  uid_t owner;
  gid_t group;
};

// To whom what this process makes in the open folder `holder` goes: its owner and group, when
// this process runs as root and `holder` belongs to another user; else none.
std::optional<Heir> heir_of(int holder);

// Gives the open file or folder `fd` to `owner` and `group` as far as this process may: a
// refusal (EPERM, or EINVAL for an id that this process's user namespace does not map) leaves
// it ours, or gives it the group alone when that is one of ours. Other failures are returned.
std::error_code give_owner(int fd, uid_t owner, gid_t group);

// Gives everything below the open folder `folder` that belongs to this process's user, and then
// `folder` itself, to `heir`, innermost first, so that the heir gets no folder before what is in
// it is theirs. A symbolic link is given as itself, never followed; a file with more than one
// link is left as it is, as it may be someone else's file linked in. What cannot be given stays
// as it is: the heir finds it as root left it, as if nothing were handed.
void hand_over_tree(const FileDescriptor& folder, const Heir& heir);

// An open folder that the program made afresh for its own use, whose whole tree is handed to
// its heir when the handle is dropped: after the programs run in it have ended, however the
// command goes on. Until then it stays root's and private, so that nobody else can put anything
// into it that root would hand over.
class HandedFolder {
 public:
  HandedFolder(FileDescriptor fd, std::optional<Heir> heir) : fd_(std::move(fd)), heir_(heir) {}
  HandedFolder(HandedFolder&& other) noexcept = default;
  HandedFolder& operator=(HandedFolder&& other) noexcept;
  HandedFolder(const HandedFolder&) = delete;
  HandedFolder& operator=(const HandedFolder&) = delete;
  ~HandedFolder() { hand_over(); }

  const FileDescriptor& fd() const { return fd_; }

 private:
  void hand_over();

  FileDescriptor fd_;
  std::optional<Heir> heir_;
};

}  // namespace platform

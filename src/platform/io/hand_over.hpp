// What root makes in a folder of another user is handed to that user. A folder or file that the
// program makes for its own use (a scratch or cache folder, what is written in it, what the
// programs run there leave) becomes the owner's of the folder that holds it, with that folder's
// group, so that their own next run can empty and replace it: a CI job running as root in the
// checkout of its CI user leaves nothing there that the user cannot remove. Nothing is handed
// while the runner is not root, nor in a folder of root's. The giving itself (`Heir`,
// `give_owner`, `hand_over_tree`) is tree_hand_over.hpp's.
#pragma once

#include <optional>

#include "platform/file_descriptor.hpp"
#include "platform/tree_hand_over.hpp"

namespace platform {

// To whom what this process makes in the open folder `holder` goes: its owner and group, when
// this process runs as root and `holder` belongs to another user; else none.
std::optional<Heir> heir_of(int holder);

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

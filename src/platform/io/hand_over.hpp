// What root makes in a folder of another user is handed to that user. A folder or file that the
// program makes there (a scratch or cache folder and what is written in it, a new rule's files,
// an export) becomes the owner's of the folder that holds it, with that folder's group, as soon
// as it is made and before anything is put in it, so that no ending of the program, SIGKILL
// included, leaves an entry of its own making root's: the user's own next run can empty and
// replace it, and the user can edit what was written for them. What the programs run in a
// scratch folder leave (git's, the judge's, a child `zarvek lint`'s) is handed over once they
// have ended. A CI job running as root in the checkout of its CI user so leaves nothing there
// that the user cannot remove. Nothing is handed while the runner is not root, nor in a folder
// of root's: a path outside every other user's folder is left as it is. The giving itself (`Heir`,
// `give_owner`, `hand_over_tree`) is tree_hand_over.hpp's.
#pragma once

#include <optional>

#include "platform/file_descriptor.hpp"
#include "platform/ownership.hpp"
#include "platform/tree_hand_over.hpp"

namespace platform {

// To whom what this process makes in the open folder `holder` goes: its owner and group, when
// this process runs as root and `holder` belongs to another user; else none.
std::optional<Heir> heir_of(int holder);

// Whether the heir of the open folder `holder` may read, by its mode, a file whose owner, group
// and mode are `file`: its owner's bits when it is theirs, else its group's when it has the
// heir's group, else everybody's. Always, when there is no heir. A text that root reads there to
// write it again for the heir (the agents file, whose lines outside the rules block stay) must
// not hand them what they could not read.
bool heir_may_read(int holder, const Ownership& file);

// Gives what this process has just made in the open folder `holder`, the file or folder open at
// `made`, to the heir of `holder`, as `give_owner` gives. Anything that is not this process's
// user's is left as it is.
void hand_over_made(int holder, int made);

// Takes the open file or folder `fd`, which this process gave to an heir, back for this
// process's user, its group kept: for programs run in it that must find it their own user's
// while they run (git works only in a repository of the user who runs it). A keeper that has the
// heir gives it back when its program ends.
void take_back(int fd);

// An open folder that the program made afresh for its own use, and that programs run in: its
// whole tree is handed to its heir when the handle is dropped, after the programs run in it have
// ended, however the command goes on. The folder itself and what the program writes in it are
// the heir's from the start (`settle_made_folder`); this hands over what the programs left. The
// heir, who owns the checkout, controls the tree already: it can replace what is linted, and
// gains nothing by holding the folder meanwhile. Nothing in it is followed or taken over on their
// word: every write below it is made through a descriptor without following a link, a hand-over
// never follows a link nor gives a file with more than one link, and the programs start in the
// folder through its descriptor, whatever its path names by then.
class HandedFolder {
 public:
  HandedFolder(FileDescriptor fd, std::optional<Heir> heir) : fd_(std::move(fd)), heir_(heir) {}
  HandedFolder(HandedFolder&& other) noexcept = default;
  HandedFolder& operator=(HandedFolder&& other) noexcept;
  HandedFolder(const HandedFolder&) = delete;
  HandedFolder& operator=(const HandedFolder&) = delete;
  ~HandedFolder() { hand_over(); }

  const FileDescriptor& fd() const { return fd_; }
  // To whom the tree goes: also what a program run in it leaves when it ends.
  const std::optional<Heir>& heir() const { return heir_; }

 private:
  void hand_over();

  FileDescriptor fd_;
  std::optional<Heir> heir_;
};

}  // namespace platform

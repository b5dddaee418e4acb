// What root makes in a folder of another user is handed to that user. A folder or file that the
// program makes there (a cache folder and what is written in it, a new rule's files, an export)
// becomes the owner's of the folder that holds it, with that folder's group, as soon as it is
// made and before anything is put in it, so that no ending of the program, SIGKILL included,
// leaves an entry of its own making root's: the user's own next run can empty and replace it,
// and the user can edit what was written for them. A CI job running as root in the checkout of
// its CI user so leaves nothing there that the user cannot remove. Nothing is handed while the
// runner is not root, nor in a folder of root's: a path outside every other user's folder is
// left as it is. A scratch folder, in which programs run, is the exception: it stays private
// until they have ended, and is handed over whole then (scratch_folder.hpp). The giving itself
// (`Heir`, `give_owner`, `hand_over_tree`) is tree_hand_over.hpp's.
#pragma once

#include <optional>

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

}  // namespace platform

// The children of this process as /proc lists them, and the ending of those that no one else
// in this process owns, both done with system calls alone (no memory is allocated, no lock is
// taken), so that the handler of an ending signal may do them as well as any thread.
//
// Ending a child means killing it with the process group it may lead (SIGKILL) and reaping
// it; whatever it started then becomes a child of this process in turn when this process is
// their subreaper (`AdoptOrphans`), so ending is done round after round until a round finds
// nothing left to end.
//
// Thread safety: any thread, and signal handlers.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <span>

namespace platform {

// Whether a child of this process belongs to someone in it who reaps it (a started child):
// such a child is never ended here. Called from a signal handler too.
using SparedChild = bool (*)(pid_t child);

// Writes into `found` the ids of the processes whose parent is this process (zombies included)
// that `spared` does not spare, as many as fit; how many it wrote.
std::size_t own_children(std::span<pid_t> found, SparedChild spared);

// How many rounds of ending one call makes at the most: each round ends the children there are,
// whose own children are adopted when they end and ended in the next round.
inline constexpr int kAdoptedEndingRounds = 64;

// Ends every child of this process that `spared` does not spare, round after round, until a
// round finds none or `kAdoptedEndingRounds` rounds are done. A child that another thread reaps
// meanwhile is simply gone.
void end_unspared_children(SparedChild spared);

}  // namespace platform

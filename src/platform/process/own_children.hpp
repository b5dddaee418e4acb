// The children of this process as /proc lists them, found with system calls alone (no memory
// is allocated, no lock is taken), so that the forked keeper of a child may call it: the
// "children" list of this process's task when the kernel keeps one, else the parent field of
// every process's "stat".
//
// Thread safety: any thread; meant for a process of one thread (a keeper), whose children are
// all listed under its one task.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <span>

namespace platform {

// Writes into `found` the ids of the processes whose parent is this process (zombies included),
// as many as fit; how many it wrote, or none when /proc cannot be read.
std::optional<std::size_t> own_children(std::span<pid_t> found);

}  // namespace platform

// A file that must not outlive an interrupted process: while a `RemoveOnSignal` guard lives, a
// SIGINT, SIGTERM or SIGHUP that would end the process removes the file first, then ends the
// process by the same signal as before. A temporary file written and then renamed into place
// is guarded this way, so that an interrupted save leaves nothing behind.
//
// Only signals whose action is the default one (ending the process) are taken over: an
// ignored signal or one with a handler of its own keeps it. The handler removes the entry by
// the descriptor of its folder (`unlinkat`, safe in a signal handler), restores the default
// action and raises the signal again.
//
// State: what the handler reads is process-wide, as a signal handler requires; one guard is
// armed at a time (a second one waits for the first to end). Thread safety: a guard may be
// made on any thread, and the signal may arrive on any thread.
#pragma once

#include <string_view>

#include "platform/file_descriptor.hpp"

namespace platform {

class RemoveOnSignal {
 public:
  // Guards the entry `name` (a file name without "/", shorter than 256 bytes) of `folder`,
  // which must stay open while the guard lives.
  RemoveOnSignal(const FileDescriptor& folder, std::string_view name);
  ~RemoveOnSignal();
  RemoveOnSignal(const RemoveOnSignal&) = delete;
  RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;
};

}  // namespace platform

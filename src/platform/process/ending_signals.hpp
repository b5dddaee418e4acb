// What a SIGINT, SIGTERM or SIGHUP that ends this process must not leave behind: the new file
// of a save under way, which is removed first, and the children that run, whose process groups
// are sent the same signal (each child runs in a group of its own, which a terminal's Ctrl-C
// does not reach, so the signal is passed on to it as the terminal would have sent it), given
// `kGroupEndingGrace` to end, and then killed with what is left of their groups: a child that
// ignores the signal, or a process of its group that does, must not outlive this one.
//
// While something is registered, those of the three signals whose action is the default one
// (ending the process) are taken over by one handler that does both, puts the default action
// back and raises the signal again; an ignored signal or one with a handler of its own keeps
// it. Once nothing is registered the previous actions are back. The handler removes the file by
// the descriptor of its folder (`unlinkat`), signals the groups with `kill`, looks whether their
// leaders have ended with `waitid` (not reaping them) and waits with `nanosleep`, all safe in a
// signal handler.
//
// State: process-wide, as a signal handler requires: one file at a time (a second
// `RemoveOnSignal` waits for the first to end) and up to `kSignalledGroups` groups (a group
// registered beyond that is not passed the signal). Thread safety: registrations may be made
// and dropped on any thread, and the signal may arrive on any thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string_view>

#include "platform/file_descriptor.hpp"

namespace platform {

// A file that must not outlive an interrupted process: while a guard lives, an ending signal
// removes the entry `name` (a file name without "/", shorter than 256 bytes) of `folder`, which
// must stay open while the guard lives. A temporary file written and then renamed into place is
// guarded this way, so that an interrupted save leaves nothing behind.
class RemoveOnSignal {
 public:
  RemoveOnSignal(const FileDescriptor& folder, std::string_view name);
  ~RemoveOnSignal();
  RemoveOnSignal(const RemoveOnSignal&) = delete;
  RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;
};

inline constexpr std::size_t kSignalledGroups = 1024;

// How long the groups passed an ending signal have to end before what is left of them is
// killed with SIGKILL, looked at every `kGroupEndingStep`, and before this process ends by
// the signal.
inline constexpr std::chrono::milliseconds kGroupEndingGrace{500};
inline constexpr std::chrono::milliseconds kGroupEndingStep{10};

// The process group of a running child, passed an ending signal while this lives. It must be
// dropped before the group's leader is reaped, while its id cannot yet name another group.
class SignalledGroup {
 public:
  SignalledGroup() = default;
  explicit SignalledGroup(pid_t group);
  SignalledGroup(SignalledGroup&& other) noexcept;
  SignalledGroup& operator=(SignalledGroup&& other) noexcept;
  SignalledGroup(const SignalledGroup&) = delete;
  SignalledGroup& operator=(const SignalledGroup&) = delete;
  ~SignalledGroup() { reset(); }

  void reset() noexcept;

 private:
  std::ptrdiff_t slot_ = -1;  // -1: nothing registered
};

}  // namespace platform

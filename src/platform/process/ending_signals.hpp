// What a SIGINT, SIGTERM or SIGHUP that ends this process must not leave behind: the new file
// of a save under way, which is removed first, and the children that run, whose process groups
// are sent the same signal (each child runs in a group of its own, which a terminal's Ctrl-C
// does not reach, so the signal is passed on to it as the terminal would have sent it) and
// given `kGroupEndingGrace` to end; then what is left of their groups is killed, and once their
// leaders have ended, every other child of this process (what they left behind and this process
// adopted, see `AdoptOrphans`) is killed with its group and reaped, round after round: a child
// that ignores the signal, a process of its group that does, or one it started in a session of
// its own must not outlive this one. A child `zarvek` so ends its own children within the grace,
// and what it has not ended when it is killed is ended by its parent.
//
// While something is registered, those of the three signals whose action is the default one
// (ending the process) are taken over by one handler that does all this, puts the default action
// back and raises the signal again; an ignored signal or one with a handler of its own keeps
// it. Once nothing is registered the previous actions are back. The handler makes system calls
// alone (`unlinkat`, `kill`, `waitid` and `waitpid`, `nanosleep`, and reads of /proc), all safe
// in a signal handler, and takes no lock: a thread that is starting a child blocks the signals
// meanwhile (`StartWindow`), and the handler, on another thread, lets that start finish before
// it ends the children, so a child started at the moment of the signal is ended too; no start
// begins after it.
//
// State: process-wide, as a signal handler requires: one file at a time (a second
// `RemoveOnSignal` waits for the first to end) and up to `kSignalledGroups` groups (a group
// registered beyond that is not passed the signal, but is still ended as a child of this
// process). Thread safety: registrations may be made and dropped on any thread, and the signal
// may arrive on any thread.
#pragma once

#include <signal.h>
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

// The ending signals handled while this lives, even when nothing else is registered.
class HandleEndingSignals {
 public:
  HandleEndingSignals();
  ~HandleEndingSignals();
  HandleEndingSignals(const HandleEndingSignals&) = delete;
  HandleEndingSignals& operator=(const HandleEndingSignals&) = delete;
};

// Held by a thread while it starts a child and registers it: the ending signals are blocked in
// the thread, and a start is refused once an ending has begun.
class StartWindow {
 public:
  StartWindow();
  ~StartWindow();
  StartWindow(const StartWindow&) = delete;
  StartWindow& operator=(const StartWindow&) = delete;

  // An ending signal is being handled: the process ends, and no child may start.
  bool refused() const { return refused_; }

 private:
  sigset_t previous_{};
  bool refused_ = false;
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

// What a SIGINT, SIGTERM or SIGHUP that ends this process must not leave behind: the new file
// of a save under way, which is removed first, and the child programs that run. Each child runs
// in a group of its own, which a terminal's Ctrl-C does not reach, under a keeper of its own
// (`ChildProcess`): the handler tells every keeper the signal, and the keeper passes it on to
// its child's group as the terminal would have sent it, gives it `kGroupEndingGrace` to end, and
// then kills what is left of everything it holds. The handler waits, in counted steps, while a
// keeper is still at it (so a child `zarvek` ends after its own children), and then while the
// keepers of the scratch folders the children ran in hand them over; then this process ends by
// the signal. The handler signals and reaps nothing: a keeper that is not told, or not
// waited for, sees its lifeline close when this process ends, and ends its child the same way.
//
// While something is registered, those of the three signals whose action is the default one
// (ending the process) are taken over by one handler that does all this, puts the default action
// back and raises the signal again; an ignored signal or one with a handler of its own keeps
// it. Once nothing is registered the previous actions are back. The handler makes system calls
// alone (`unlinkat`, `send`, `shutdown`, `waitid` with WNOWAIT, `nanosleep`), all safe in a
// signal handler,
// and takes no lock: a thread that is starting a child blocks the signals while it forks the
// keeper and registers it (`StartWindow`, a few system calls long), and the handler, on another
// thread, lets that finish before it tells the keepers; no start begins after it. The wait for
// the keeper's start report comes after the window: a signal then is handled at once.
//
// State: process-wide, as a signal handler requires: one file at a time (a second
// `RemoveOnSignal` waits for the first to end) and up to `kSignalledKeepers` keepers (one
// registered beyond that is not told, and ends its child when its lifeline closes). Thread
// safety: registrations may be made and dropped on any thread, and the signal may arrive on any
// thread.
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
  HandleEndingSignals(HandleEndingSignals&& other) noexcept;
  HandleEndingSignals& operator=(HandleEndingSignals&& other) noexcept;
  HandleEndingSignals(const HandleEndingSignals&) = delete;
  HandleEndingSignals& operator=(const HandleEndingSignals&) = delete;

 private:
  bool held_ = true;
};

// Ends the process at once with exit status `status`, for one that cannot go on (memory it
// cannot do without was refused): the file of a save under way is removed first, as an ending
// signal removes it; nothing is unwound and no exit handler runs, and the children's keepers see
// their lifelines close and end them. Allocates nothing.
[[noreturn]] void end_at_once(int status);

// Held by a thread while it forks a child's keeper and registers it, and no longer (nothing in
// it may wait): the ending signals are blocked in the thread, and a start is refused once an
// ending has begun.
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

inline constexpr std::size_t kSignalledKeepers = 1024;

// How long the groups passed an ending signal have to end before what is left of them is
// killed with SIGKILL; how much longer this process waits for the keepers to be done with the
// killing, looked at every `kGroupEndingStep`, before it ends by the signal.
inline constexpr std::chrono::milliseconds kGroupEndingGrace{500};
inline constexpr std::chrono::milliseconds kKeeperKillingTime{300};
inline constexpr std::chrono::milliseconds kGroupEndingStep{10};
// How long this process then waits, at the most, for the keepers of its scratch folders to hand
// them over (platform/io/scratch_folder.hpp); a keeper not done by then finishes alone.
inline constexpr std::chrono::milliseconds kHandOverOnEnding{2000};

}  // namespace platform

// Descendants left behind: while an `AdoptOrphans` lives, this process is the child subreaper
// of everything it starts (prctl PR_SET_CHILD_SUBREAPER), so a descendant whose parent ends
// becomes a child of this process instead of init's, and whenever one of its own children is
// reaped every such adopted child is killed with its process group and reaped, and so are the
// descendants they leave in turn; so is what is left when the last `AdoptOrphans` ends, and
// when an ending signal ends the process (`HandleEndingSignals`). A command thereby leaves
// nothing running once a child has ended, whatever that child left behind: an extension that
// ignores SIGTERM, a process of its own it put in a group or a session of its own, or all of
// them when the child was killed before it could end them; and what a descendant leaves
// behind while the child still runs ends at the next reaping at the latest.
//
// The children that `ChildProcess` started and has not reaped are known, and never taken for
// adopted ones: a start is recorded under the same lock that an ending holds, so an ending
// never sees a child whose start is not yet recorded.
//
// State: process-wide, as the subreaper attribute is: the record of started children, and
// the number of live `AdoptOrphans`. Thread safety: every function may be called on any
// thread; starts wait while an ending runs.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/process/ending_signals.hpp"
#include "platform/process/own_children.hpp"

namespace platform {

// Held while a child is started: `started` records it before the hold ends. No child may be
// started when `refused` (the process is being ended by a signal, see `StartWindow`).
class ChildStart {
 public:
  ChildStart();
  ChildStart(const ChildStart&) = delete;
  ChildStart& operator=(const ChildStart&) = delete;

  bool refused() const { return window_.refused(); }
  void started(pid_t child);

 private:
  StartWindow window_;
  std::unique_lock<std::mutex> hold_;
};

// The child `child` has been reaped: it is no longer known, and, while an `AdoptOrphans`
// lives, what is left of the children this process adopted is ended.
void child_reaped(pid_t child) noexcept;

// The processes whose parent is this process, zombies included, as /proc lists them (up to
// `kListedChildren`).
inline constexpr std::size_t kListedChildren = 4096;
std::vector<pid_t> children_of_this_process();

// This process as the subreaper of its descendants while it lives, with the ending signals
// handled (`HandleEndingSignals`), so that an ending signal ends what it adopted too. When the
// last one ends, what is left adopted is ended and the attribute is as it was before the first.
class AdoptOrphans {
 public:
  AdoptOrphans();
  ~AdoptOrphans();
  AdoptOrphans(const AdoptOrphans&) = delete;
  AdoptOrphans& operator=(const AdoptOrphans&) = delete;

 private:
  HandleEndingSignals signals_;
};

}  // namespace platform

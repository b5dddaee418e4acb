// The keeper: the process that `ChildProcess::spawn` forks to start one child program and to
// own it, and everything it starts, until all of it has ended.
//
// The keeper is the child subreaper of that one child's tree and has no other children: what
// the child starts and leaves behind (a double fork, a session of its own) becomes the keeper's
// child, never `zarvek`'s, and the keeper reaps whatever ends, as it ends, but the child: when
// the child ends the keeper reports its status at once and keeps it unreaped, so that its id
// still names its group, and holds what it left until `zarvek` has read what the child wrote
// and tells it to finish. It holds the read end of a lifeline whose other end only `zarvek`
// holds (close-on-exec, closed in every keeper at its start), and reads words from it: a signal
// and a grace. On a word, or on the end of the lifeline (`zarvek` ended, by any means, SIGKILL
// and a crash included: the keeper then acts as on SIGTERM with `kLifelineGrace`), it passes the
// signal to its child's group and its child, waits up to the grace for the child to end, then
// kills with SIGKILL everything it holds (the child's group while the child's id still names
// it, and each of its own children with the group that child leads), round after round, until
// `waitpid` says it has no child. Then it exits.
//
// The keeper runs in the forked copy of a process that may have had many threads: it makes
// system calls alone, allocates nothing and takes no lock; everything it needs is prepared
// before the fork (`KeeperPlan`). It ignores the signals whose default action would end it, so
// that a signal sent to the terminal's foreground group reaches `zarvek` alone; only SIGKILL
// ends a keeper before its work is done (and what it held then goes to the next subreaper above
// it, or to init).
//
// What a keeper finds of its own children, it finds in /proc (its task's "children" list, else
// the parent field of every process); without /proc it still kills its child's group, but
// cannot find what the child put in a group or a session of its own: it exits once nothing
// more ends, and that is left to init.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace platform {

// What `zarvek` tells a keeper: pass `signal` to the child's group and the child, and kill
// everything after `grace_ms` (at once for SIGKILL).
struct KeeperWord {
  std::int32_t signal = 0;
  std::int32_t grace_ms = 0;
};

// What a keeper reports: the child started (`value` its id), it could not start (`value` the
// error number), or it has ended (`value` its wait status).
struct KeeperReport {
  enum Kind : std::int32_t { Started = 1, NotStarted = 2, Ended = 3 };
  std::int32_t kind = 0;
  std::int32_t value = 0;
};

// How long a keeper whose lifeline ended gives its child to end on SIGTERM.
inline constexpr std::chrono::milliseconds kLifelineGrace{1000};

// Everything a keeper needs, prepared before the fork. The descriptors in `kept` stay open
// until the child is started (its pipe ends, its folder, the standard streams it inherits);
// every other descriptor the keeper was forked with is closed first.
// The descriptors a keeper keeps: the standard streams, the child's folder and three pipe ends,
// and its lifeline and report pipe.
using KeptDescriptors = std::array<int, 10>;

struct KeeperPlan {
  int lifeline = -1;  // read end
  int report = -1;    // write end
  KeptDescriptors kept{};
  std::size_t kept_count = 0;
  const char* program = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const posix_spawn_file_actions_t* actions = nullptr;
  const posix_spawnattr_t* attributes = nullptr;
};

// The keeper's whole life, in the process just forked; never returns.
[[noreturn]] void keep_child(const KeeperPlan& plan) noexcept;

}  // namespace platform

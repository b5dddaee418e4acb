// The keeper: the process that `ChildProcess::spawn` starts to start one child program and to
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
// `waitpid` says it has no child or `kKeeperKillingLimit` has passed. Then it exits.
//
// A keeper leads a process group of its own, apart from `zarvek`'s and from its child's, so
// that nothing sent to `zarvek`'s group (a terminal's Ctrl-C or Ctrl-Z, a supervisor's SIGKILL
// or SIGSTOP of the whole group) reaches it: it takes its orders through its lifeline alone. It
// ignores the signals whose default action would end or stop it but SIGKILL and SIGSTOP (a
// terminal's signals among them, so that a keeper outside the terminal's foreground group is
// never stopped by it); only SIGKILL ends a keeper before its work is done (and what it held then
// goes to the next subreaper above it, or to init).
//
// The keeper runs its whole life making system calls alone, allocating nothing and taking no
// lock, as the forked copy of a process with threads must: everything it needs is prepared
// before the fork (`KeeperPlan`). The forked copy executes the program anew as a small keeper
// (keeper_start.hpp) and only keeps the child itself where it cannot.
//
// A keeper given a loan (a scratch folder's, platform/io/scratch_folder.hpp) holds it until it
// exits, once everything it held has ended (but what it gave up at its limit, or what its own
// SIGKILL leaves): the keeper of that folder hands it over only once no keeper holds its loan,
// so that nothing a child of root runs there is still running when the folder becomes another
// user's.
//
// What a keeper finds of its own children, it finds in /proc (its task's "children" list, else
// the parent field of every process); without /proc it still kills its child's group, but
// cannot find what the child put in a group or a session of its own: it exits once nothing
// more ends, or at its limit, and that is left to init.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>

#include "platform/process/spawn_setup.hpp"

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

// How long a keeper goes on killing, round after round, once it has begun: what it could not end
// by then (a process of another user, or, without /proc, what it cannot find while orphans keep
// coming to it) is given up, and the keeper ends.
inline constexpr std::chrono::milliseconds kKeeperKillingLimit{2000};

// Everything a keeper needs, prepared before the fork. The descriptors of `layout` stay open
// until the child is started, and the standard streams until then too; every other descriptor
// the keeper was forked with is closed first.
struct KeeperPlan {
  int lifeline = -1;  // read end
  int report = -1;    // write end
  ChildLayout layout;
  int loan = -1;  // held until the keeper exits; -1: none
  const char* program = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const SpawnSetup* spawn = nullptr;
};

// Writes one report on the keeper's report pipe.
void send_keeper_report(int fd, KeeperReport::Kind kind, std::int32_t value) noexcept;

// Closes every descriptor of this process but the standard streams and those of `plan` (its
// lifeline, its report pipe, its layout and its loan).
void close_all_but_plan(const KeeperPlan& plan) noexcept;

// The descriptors that a keeper of any kind keeps beside the standard streams; -1 for none.
using KeeperDescriptors = std::array<int, 7>;

// What every keeper does first, in the process just forked: the signals whose default action
// would end or stop it ignored (but SIGKILL and SIGSTOP, which cannot be), every other at its
// default action, SIGCHLD blocked; then every descriptor closed but the standard streams and
// `kept`.
void become_keeper(const KeeperDescriptors& kept) noexcept;

// The keeper's whole life, in the process just forked or just executed; never returns.
[[noreturn]] void keep_child(const KeeperPlan& plan) noexcept;

}  // namespace platform

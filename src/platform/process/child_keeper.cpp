// The keeper's life: system calls only, as the forked copy of a process with threads allows.
#include "platform/process/child_keeper.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>

#include "platform/process/numbered_entries.hpp"
#include "platform/process/own_children.hpp"

namespace platform {

namespace {

// The signals whose default action ends or stops a process and that a keeper ignores: the
// terminal's and anyone else's are meant for `zarvek`, which tells the keeper through its
// lifeline; and a keeper, which leads a group apart from the terminal's foreground group, is
// not stopped when it is not in front.
constexpr std::array<int, 15> kIgnored{SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                       SIGPROF, SIGXCPU, SIGXFSZ, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU};

// How long one wait lasts at the most while nothing is heard: the keeper looks again then,
// whatever a lost SIGCHLD or a missing signalfd would otherwise hide.
constexpr int kTickMs = 50;
// How many kill rounds in a row may find nothing to kill and reap nothing before a keeper that
// cannot list its children gives up what it cannot find.
constexpr int kBlindRounds = 20;
// How many children one kill round kills, and one reaping reaps, at the most; the next takes
// the rest.
constexpr std::size_t kRoundBatch = 256;
// Where neither close_range nor /proc/self/fd is there, the descriptors a keeper closes one by
// one: the lowest ones, which is where a process's descriptors are, whatever the open-file
// limit (some container runtimes set it to about a billion).
constexpr unsigned kBlindCloseLimit = 1U << 16;

long now_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// Every signal at its default action but the ignored ones; SIGCHLD blocked, to be read from
// the signalfd.
void set_signals() {
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  ::sigemptyset(&by_default.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) (void)::sigaction(signal, &by_default, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  for (const int signal : kIgnored) (void)::sigaction(signal, &ignore, nullptr);
  sigset_t mask;
  ::sigemptyset(&mask);
  ::sigaddset(&mask, SIGCHLD);
  (void)::sigprocmask(SIG_SETMASK, &mask, nullptr);
}

bool is_kept(const KeeperDescriptors& kept, long fd) {
  for (const int one : kept) {
    if (one == fd) return true;
  }
  return false;
}

// Closes each descriptor listed in /proc/self/fd but the kept ones; whether it could list them.
bool close_listed(const KeeperDescriptors& kept) {
  const int folder = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return false;
  // the folder lists descriptors by their numbers, from its read position on: closing one that
  // it listed already hides none that it has still to list
  const bool listed = visit_numbered_entries(folder, [&](long fd, const char*) {
    if (fd > 2 && fd != folder && !is_kept(kept, fd)) (void)::close(static_cast<int>(fd));
    return true;
  });
  (void)::close(folder);
  return listed;
}

// Closes every descriptor but the standard streams and `kept` (sorted here): with close_range
// between the kept ones; where the system refuses it (an older kernel, a seccomp profile), each
// descriptor that /proc/self/fd lists; without /proc either, the lowest `kBlindCloseLimit`.
void close_others(KeeperDescriptors kept) {
  for (std::size_t i = 1; i < kept.size(); ++i) {
    for (std::size_t j = i; j > 0 && kept[j - 1] > kept[j]; --j) {
      const int swap = kept[j];
      kept[j] = kept[j - 1];
      kept[j - 1] = swap;
    }
  }
  unsigned from = 3;
  bool refused = false;
  const auto close_up_to = [&](unsigned last) {
    if (from > last || refused) return;
    refused = ::close_range(from, last, 0) != 0;
  };
  for (const int fd : kept) {
    if (fd < 3) continue;
    const auto at = static_cast<unsigned>(fd);
    if (at > from) close_up_to(at - 1);
    if (at + 1 > from) from = at + 1;
  }
  close_up_to(~0U);
  if (!refused || close_listed(kept)) return;
  rlimit limit{};
  const rlim_t highest =
      ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < kBlindCloseLimit ? limit.rlim_cur : kBlindCloseLimit;
  for (unsigned fd = 3; fd < highest; ++fd) {
    if (!is_kept(kept, fd)) (void)::close(static_cast<int>(fd));
  }
}

// The wait status that `waitpid` would give for the child `info` tells of.
int wait_status_of(const siginfo_t& info) {
  switch (info.si_code) {
    case CLD_EXITED: return (info.si_status & 0xff) << 8;
    case CLD_DUMPED: return (info.si_status & 0x7f) | 0x80;
    default: return info.si_status & 0x7f;
  }
}

class Keeper {
 public:
  Keeper(const KeeperPlan& plan, pid_t child, int children_ended)
      : plan_(plan), child_(child), children_ended_(children_ended) {}

  [[noreturn]] void run() {
    const KeeperWord word = watch();
    if (!child_ended_ && word.signal != SIGKILL) {
      pass_on(word.signal);
      grace(now_ms() + word.grace_ms);
    }
    kill_everything();
    // a child never seen to end: what it would have been told
    if (!child_ended_) send_keeper_report(plan_.report, KeeperReport::Ended, SIGKILL);
    // the loan, if any, goes with the keeper: now that everything it held has ended
    ::_exit(0);
  }

 private:
  // Reaps what of the tree has ended but the child, which stays unreaped (its id still names
  // its group) and is reported once. Others that ended behind an ended child are found in the
  // list of this keeper's children. Reaps `kRoundBatch` at the most, so that orphans that keep
  // ending do not hold the keeper from its lifeline; whether it stopped there.
  bool reap() {
    for (std::size_t reaped = 0; reaped < kRoundBatch;) {
      siginfo_t info{};
      if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (info.si_pid == 0) return false;
      if (info.si_pid == child_) {
        child_ended(wait_status_of(info));
        reap_listed_but_child();
        return false;
      }
      while (::waitpid(info.si_pid, nullptr, 0) < 0 && errno == EINTR) {
      }
      ++reaped;
    }
    return true;
  }

  void reap_listed_but_child() {
    std::array<pid_t, kRoundBatch> batch{};
    const auto listed = own_children(batch);
    for (std::size_t i = 0; listed && i < *listed; ++i) {
      if (batch[i] != child_) (void)::waitpid(batch[i], nullptr, WNOHANG);
    }
  }

  void child_ended(int status) {
    if (child_ended_) return;
    child_ended_ = true;
    send_keeper_report(plan_.report, KeeperReport::Ended, status);
  }

  // Waits up to `timeout_ms` for something to end or a word; the word, when one came (the end
  // of the lifeline is SIGTERM with `kLifelineGrace`).
  bool wait_for(int timeout_ms, KeeperWord& word) {
    pollfd polled[2]{};
    nfds_t count = 0;
    if (children_ended_ >= 0) polled[count++] = pollfd{children_ended_, POLLIN, 0};
    const nfds_t lifeline_at = count;
    if (lifeline_open_) polled[count++] = pollfd{plan_.lifeline, POLLIN, 0};
    const int ready = ::poll(polled, count, timeout_ms);
    if (ready <= 0) return false;
    if (children_ended_ >= 0 && polled[0].revents != 0) {
      signalfd_siginfo drained[8];
      while (::read(children_ended_, drained, sizeof drained) > 0) {
      }
    }
    if (!lifeline_open_ || polled[lifeline_at].revents == 0) return false;
    ssize_t got = 0;
    do {
      got = ::read(plan_.lifeline, &word, sizeof word);
    } while (got < 0 && errno == EINTR);
    if (got == static_cast<ssize_t>(sizeof word)) return true;
    lifeline_open_ = false;
    word = KeeperWord{SIGTERM, static_cast<std::int32_t>(kLifelineGrace.count())};
    return true;
  }

  // Runs until a word comes (the end of the lifeline included). A child that ends is reported
  // at once; what it leaves is held until the word, which `zarvek` sends once it has read what
  // the child wrote.
  KeeperWord watch() {
    const int tick = children_ended_ >= 0 ? 1000 : kTickMs;
    for (;;) {
      const bool more = reap();
      KeeperWord word;
      if (wait_for(more ? 0 : tick, word)) return word;
    }
  }

  void pass_on(int signal) {
    (void)::kill(-child_, signal);
    (void)::kill(child_, signal);
  }

  // Until the child has ended or `until` passes; a later word passes its signal on too, and
  // SIGKILL ends the grace.
  void grace(long until) {
    for (;;) {
      reap();
      if (child_ended_) return;
      const long left = until - now_ms();
      if (left <= 0) return;
      KeeperWord word;
      if (!wait_for(static_cast<int>(left < kTickMs ? left : kTickMs), word)) continue;
      if (word.signal == SIGKILL) return;
      if (lifeline_open_) pass_on(word.signal);
    }
  }

  // Kills everything this keeper holds, round after round, until it has no child, or gives up
  // what is left after `kKeeperKillingLimit`. The child's group goes first, while the child is
  // not reaped and its id names that group alone.
  void kill_everything() {
    const long until = now_ms() + static_cast<long>(kKeeperKillingLimit.count());
    pass_on(SIGKILL);
    std::array<pid_t, kRoundBatch> batch{};
    for (int fruitless = 0; now_ms() < until;) {
      const auto listed = own_children(batch);
      for (std::size_t i = 0; listed && i < *listed; ++i) {
        // each is this keeper's own child, not yet reaped: neither its id nor the group it may
        // lead can name another process
        (void)::kill(-batch[i], SIGKILL);
        (void)::kill(batch[i], SIGKILL);
      }
      const int before = reaped_count_;
      const Reaped reaped = reap_all();
      if (reaped == Reaped::NoChildLeft) return;
      const bool progress = (listed && *listed > 0) || reaped_count_ != before;
      fruitless = progress ? 0 : fruitless + 1;
      // Without a list of its children the keeper cannot find what outlives the child's group;
      // with one, a child being handed over may be missed by one listing, not by many.
      if (fruitless > (listed ? 10 * kBlindRounds : kBlindRounds)) return;
      KeeperWord ignored;
      (void)wait_for(reaped == Reaped::MoreLeft ? 0 : 10, ignored);
    }
  }

  enum class Reaped { NoChildLeft, NoneEnded, MoreLeft };

  // Reaps whatever has ended, the child too, `kRoundBatch` at the most.
  Reaped reap_all() {
    for (std::size_t reaped = 0; reaped < kRoundBatch;) {
      int status = 0;
      const pid_t ended = ::waitpid(-1, &status, WNOHANG);
      if (ended < 0) {
        if (errno == EINTR) continue;
        return errno == ECHILD ? Reaped::NoChildLeft : Reaped::NoneEnded;
      }
      if (ended == 0) return Reaped::NoneEnded;
      ++reaped_count_;
      ++reaped;
      if (ended == child_) child_ended(status);
    }
    return Reaped::MoreLeft;
  }

  const KeeperPlan& plan_;
  pid_t child_;
  int children_ended_;
  bool lifeline_open_ = true;
  bool child_ended_ = false;
  int reaped_count_ = 0;
};

}  // namespace

void send_keeper_report(int fd, KeeperReport::Kind kind, std::int32_t value) noexcept {
  const KeeperReport message{kind, value};
  while (::write(fd, &message, sizeof message) < 0 && errno == EINTR) {
  }
}

void close_all_but_plan(const KeeperPlan& plan) noexcept {
  close_others(KeeperDescriptors{plan.layout.folder, plan.layout.input, plan.layout.output, plan.layout.errors,
                                 plan.lifeline, plan.report, plan.loan});
}

void become_keeper(const KeeperDescriptors& kept) noexcept {
  set_signals();
  close_others(kept);
}

void keep_child(const KeeperPlan& plan) noexcept {
  set_signals();
  (void)::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  close_all_but_plan(plan);

  pid_t child = -1;
  if (const int error =
          ::posix_spawnp(&child, plan.program, plan.spawn->actions(), plan.spawn->attributes(), plan.argv, plan.envp)) {
    send_keeper_report(plan.report, KeeperReport::NotStarted, error);
    ::_exit(127);
  }
  send_keeper_report(plan.report, KeeperReport::Started, child);
  // The child's pipe ends and folder are its own now, and the keeper needs no standard stream:
  // holding one would keep a reader of this process's output waiting for the keeper.
  for (const int fd : {plan.layout.folder, plan.layout.input, plan.layout.output, plan.layout.errors}) {
    if (fd >= 0) (void)::close(fd);
  }
  for (int fd = 0; fd <= 2; ++fd) (void)::close(fd);

  sigset_t child_signal;
  ::sigemptyset(&child_signal);
  ::sigaddset(&child_signal, SIGCHLD);
  const int children_ended = ::signalfd(-1, &child_signal, SFD_CLOEXEC | SFD_NONBLOCK);
  Keeper(plan, child, children_ended).run();
}

}  // namespace platform

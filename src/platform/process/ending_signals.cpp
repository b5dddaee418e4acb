// The one handler of the ending signals, taken over while a file or a child group is registered.
#include "platform/process/ending_signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/process/own_children.hpp"

namespace platform {

namespace {

constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};

// What the handler reads. The file's name is written before its folder is published, and the
// folder is withdrawn before the name can change again. A group slot holds 0 when free.
std::atomic<int> armed_folder{-1};
std::array<char, 256> armed_name{};
std::array<std::atomic<pid_t>, kSignalledGroups> group_slots{};
// Set by the first ending signal handled: no child is started from then on.
std::atomic<bool> ending{false};
// The starts under way (`StartWindow`s open).
std::atomic<int> starts_under_way{0};
// How long the handler lets starts under way on other threads finish.
constexpr std::chrono::milliseconds kStartsGrace{5000};

// Sends `signal` to every registered group; whether there was one. A slot is read again for
// each signal: a group whose leader is being reaped meanwhile has been withdrawn first.
bool signal_groups(int signal) {
  bool any = false;
  for (const auto& slot : group_slots) {
    if (const pid_t group = slot.load(); group > 0) {
      (void)::kill(-group, signal);
      any = true;
    }
  }
  return any;
}

// Whether the leader of a registered group has not ended yet (one that has ended but is not
// yet reaped still names its group; one reaped elsewhere is no longer registered or ours).
bool a_leader_runs() {
  for (const auto& slot : group_slots) {
    const pid_t group = slot.load();
    if (group <= 0) continue;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(group), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0) {
      return true;
    }
  }
  return false;
}

void remove_armed_file() {
  const int folder = armed_folder.load();
  if (folder >= 0) (void)::unlinkat(folder, armed_name.data(), 0);
}

// Whether `child` leads a registered group: a started child, which its owner reaps.
bool registered_leader(pid_t child) {
  for (const auto& slot : group_slots) {
    if (slot.load() == child) return true;
  }
  return false;
}

// Waits, in counted steps, while `busy` says so; whether it stopped saying so.
template <class Busy>
bool wait_while(Busy busy, std::chrono::milliseconds longest) {
  const timespec step{0, static_cast<long>(std::chrono::nanoseconds(kGroupEndingStep).count())};
  for (auto steps = longest / kGroupEndingStep; busy(); --steps) {
    if (steps <= 0) return false;
    ::nanosleep(&step, nullptr);
  }
  return true;
}

// Kills every registered leader with its group, and blocks until each has ended (not reaping
// it): what it started is then adopted by this process, or gone. The leader is addressed too,
// as it may have left its group.
void kill_and_wait_for_leaders() {
  for (const auto& slot : group_slots) {
    if (const pid_t group = slot.load(); group > 0) {
      (void)::kill(-group, SIGKILL);
      (void)::kill(group, SIGKILL);
    }
  }
  for (const auto& slot : group_slots) {
    const pid_t group = slot.load();
    if (group <= 0) continue;
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(group), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
  }
}

extern "C" void pass_on_then_end(int signal) {
  const int saved_errno = errno;
  if (ending.exchange(true)) {
    // Another thread ends the process already, and its handler ends it by its own signal.
    for (;;) ::pause();
  }
  const bool passed_on = signal_groups(signal);
  remove_armed_file();
  // The children have a grace to end on the signal as they see fit (a child `zarvek` ends its
  // own children meanwhile); the grace is counted in steps, so it ends even when a group will
  // not die.
  if (passed_on) (void)wait_while(a_leader_runs, kGroupEndingGrace);
  // A start under way on another thread is let through, so that its child is registered and
  // ended below; no start begins any more.
  (void)wait_while([] { return starts_under_way.load() > 0; }, kStartsGrace);
  // What is left of the groups is killed, so that none outlives this process; once their
  // leaders have ended, what they started apart (in a session of its own, say) is a child of
  // this process when it adopts orphans, and is ended with whatever it started in turn.
  kill_and_wait_for_leaders();
  end_unspared_children(registered_leader);
  // The other threads went on meanwhile: a save they began is not left behind either.
  remove_armed_file();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  // pending until the handler returns, then delivered with the default action
  ::raise(signal);
  errno = saved_errno;
}

// Installs the handler when the first registration begins and puts the previous actions back
// when the last one ends.
class HandlerUse {
 public:
  void begin() {
    const std::lock_guard guard(lock_);
    if (users_++ > 0) return;
    struct sigaction action {};
    action.sa_handler = pass_on_then_end;
    action.sa_flags = SA_RESTART;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : kSignals) ::sigaddset(&action.sa_mask, signal);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      struct sigaction current {};
      if (::sigaction(kSignals[i], nullptr, &current) != 0) continue;
      const bool by_default = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
      if (!by_default) continue;
      installed_[i] = ::sigaction(kSignals[i], &action, &previous_[i]) == 0;
    }
  }
  void end() {
    const std::lock_guard guard(lock_);
    if (--users_ > 0) return;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      if (installed_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
      installed_[i] = false;
    }
  }

 private:
  std::mutex lock_;
  std::size_t users_ = 0;
  std::array<struct sigaction, kSignals.size()> previous_{};
  std::array<bool, kSignals.size()> installed_{};
};

HandlerUse& handler_use() {
  static HandlerUse use;
  return use;
}

// One file guard at a time; the guard holds the lock for its whole life.
std::mutex& file_guard_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

RemoveOnSignal::RemoveOnSignal(const FileDescriptor& folder, std::string_view name) {
  file_guard_lock().lock();
  handler_use().begin();
  if (name.size() >= armed_name.size() || name.find('/') != std::string_view::npos) return;
  std::memcpy(armed_name.data(), name.data(), name.size());
  armed_name[name.size()] = '\0';
  armed_folder.store(folder.get());
}

RemoveOnSignal::~RemoveOnSignal() {
  armed_folder.store(-1);
  handler_use().end();
  file_guard_lock().unlock();
}

HandleEndingSignals::HandleEndingSignals() { handler_use().begin(); }

HandleEndingSignals::~HandleEndingSignals() { handler_use().end(); }

StartWindow::StartWindow() {
  sigset_t blocked;
  ::sigemptyset(&blocked);
  for (const int signal : kSignals) ::sigaddset(&blocked, signal);
  ::pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
  // Counted before `ending` is read, and the handler sets `ending` before it reads the count:
  // either this start sees the ending and is refused, or the handler waits for it.
  starts_under_way.fetch_add(1);
  refused_ = ending.load();
}

StartWindow::~StartWindow() {
  starts_under_way.fetch_sub(1);
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

SignalledGroup::SignalledGroup(pid_t group) {
  if (group <= 0) return;
  handler_use().begin();
  for (std::size_t i = 0; i < group_slots.size(); ++i) {
    pid_t free = 0;
    if (group_slots[i].compare_exchange_strong(free, group)) {
      slot_ = static_cast<std::ptrdiff_t>(i);
      return;
    }
  }
  handler_use().end();
}

SignalledGroup::SignalledGroup(SignalledGroup&& other) noexcept : slot_(std::exchange(other.slot_, -1)) {}

SignalledGroup& SignalledGroup::operator=(SignalledGroup&& other) noexcept {
  if (this != &other) {
    reset();
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

void SignalledGroup::reset() noexcept {
  if (slot_ < 0) return;
  group_slots[static_cast<std::size_t>(slot_)].store(0);
  slot_ = -1;
  handler_use().end();
}

}  // namespace platform

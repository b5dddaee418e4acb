// The one handler of the ending signals, taken over while a file or a child is registered.
#include "platform/process/ending_signals.hpp"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "platform/process/child_process.hpp"

namespace platform {

namespace {

constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};

// What the handler reads. The file's name is written before its folder is published, and the
// folder is withdrawn before the name can change again.
std::atomic<int> armed_folder{-1};
std::array<char, 256> armed_name{};
// Set by the first ending signal handled: no child is started from then on.
std::atomic<bool> ending{false};
// The starts under way (`StartWindow`s open).
std::atomic<int> starts_under_way{0};
// How long the handler lets starts under way on other threads finish.
constexpr std::chrono::milliseconds kStartsGrace{5000};

void remove_armed_file() {
  const int folder = armed_folder.load();
  if (folder >= 0) (void)::unlinkat(folder, armed_name.data(), 0);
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

extern "C" void pass_on_then_end(int signal) {
  const int saved_errno = errno;
  if (ending.exchange(true)) {
    // Another thread ends the process already, and its handler ends it by its own signal.
    for (;;) ::pause();
  }
  remove_armed_file();
  // A start under way on another thread is let through, so that its keeper is told too; no
  // start begins any more.
  (void)wait_while([] { return starts_under_way.load() > 0; }, kStartsGrace);
  tell_keepers_of_ending(signal);
  // The children have a grace to end on the signal as they see fit (a child `zarvek` ends its
  // own children meanwhile), and their keepers then kill what is left; the wait is counted in
  // steps, so it ends even when a keeper is slow.
  (void)wait_while(a_keeper_runs, kGroupEndingGrace + kKeeperKillingTime);
  // Once nothing runs in them any more, the scratch folders are handed over before this
  // process ends (a child still running keeps its folder from that until it has ended).
  if (!a_keeper_runs()) {
    let_folder_keepers_hand_over();
    (void)wait_while(a_folder_keeper_runs, kHandOverOnEnding);
  }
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

HandleEndingSignals::~HandleEndingSignals() {
  if (held_) handler_use().end();
}

HandleEndingSignals::HandleEndingSignals(HandleEndingSignals&& other) noexcept
    : held_(std::exchange(other.held_, false)) {}

HandleEndingSignals& HandleEndingSignals::operator=(HandleEndingSignals&& other) noexcept {
  if (this != &other) {
    if (held_) handler_use().end();
    held_ = std::exchange(other.held_, false);
  }
  return *this;
}

void end_at_once(int status) {
  remove_armed_file();
  ::_exit(status);
}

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

}  // namespace platform

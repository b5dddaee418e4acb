// The signal handler that removes a guarded file, and its installation for one guard at a time.
#include "platform/io/remove_on_signal.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};

// One guard at a time; the guard holds the lock for its whole life.
std::mutex& guard_lock() {
  static std::mutex lock;
  return lock;
}

// What the handler reads. The name is written before the folder is published, and the folder
// is withdrawn before the name can change again.
std::atomic<int> armed_folder{-1};
std::array<char, 256> armed_name{};

struct Taken {
  std::array<struct sigaction, kSignals.size()> previous{};
  std::array<bool, kSignals.size()> installed{};
};
Taken taken;

extern "C" void remove_then_end(int signal) {
  const int saved_errno = errno;
  const int folder = armed_folder.load();
  if (folder >= 0) (void)::unlinkat(folder, armed_name.data(), 0);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  // pending until the handler returns, then delivered with the default action
  ::raise(signal);
  errno = saved_errno;
}

}  // namespace

RemoveOnSignal::RemoveOnSignal(const FileDescriptor& folder, std::string_view name) {
  guard_lock().lock();
  if (name.size() >= armed_name.size() || name.find('/') != std::string_view::npos) return;
  std::memcpy(armed_name.data(), name.data(), name.size());
  armed_name[name.size()] = '\0';
  armed_folder.store(folder.get());
  struct sigaction action {};
  action.sa_handler = remove_then_end;
  ::sigemptyset(&action.sa_mask);
  for (const int signal : kSignals) ::sigaddset(&action.sa_mask, signal);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction current {};
    if (::sigaction(kSignals[i], nullptr, &current) != 0) continue;
    const bool by_default = (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
    if (!by_default) continue;
    taken.installed[i] = ::sigaction(kSignals[i], &action, &taken.previous[i]) == 0;
  }
}

RemoveOnSignal::~RemoveOnSignal() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (taken.installed[i]) ::sigaction(kSignals[i], &taken.previous[i], nullptr);
    taken.installed[i] = false;
  }
  armed_folder.store(-1);
  guard_lock().unlock();
}

}  // namespace platform

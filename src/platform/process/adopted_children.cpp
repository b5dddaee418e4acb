// The record of started children, the subreaper attribute, and the ending of adopted children.
#include "platform/process/adopted_children.hpp"

#include <sys/prctl.h>

#include <algorithm>
#include <atomic>

namespace platform {

namespace {

// Guards `started_children`; held while a child is started and while adopted ones are ended.
std::mutex& record_lock() {
  static std::mutex lock;
  return lock;
}

// The children started and not yet reaped; a process id may stand twice for a moment, when a
// reaped one is used again before it is forgotten.
std::vector<pid_t>& started_children() {
  static std::vector<pid_t> children;
  return children;
}

std::atomic<int> adopting{0};
// Whether this process was a subreaper before the first `AdoptOrphans`. Guarded by `adoption_lock`.
int subreaper_before = 0;

// Guards the count of `AdoptOrphans` and the attribute they set.
std::mutex& adoption_lock() {
  static std::mutex lock;
  return lock;
}

// Whether the child is one that `ChildProcess` started and has not reaped. The record lock is held.
bool started_and_running(pid_t child) {
  const std::vector<pid_t>& known = started_children();
  return std::find(known.begin(), known.end(), child) != known.end();
}

// Kills and reaps the children of this process that it did not start, round after round.
// The record lock is held.
void end_adopted_held() { end_unspared_children(started_and_running); }

}  // namespace

ChildStart::ChildStart() : hold_(record_lock()) {}

void ChildStart::started(pid_t child) { started_children().push_back(child); }

void child_reaped(pid_t child) noexcept {
  const std::lock_guard hold(record_lock());
  auto& known = started_children();
  if (const auto found = std::find(known.begin(), known.end(), child); found != known.end()) known.erase(found);
  if (adopting.load() > 0) end_adopted_held();
}

std::vector<pid_t> children_of_this_process() {
  std::vector<pid_t> children(kListedChildren);
  children.resize(own_children(children, [](pid_t) { return false; }));
  return children;
}

AdoptOrphans::AdoptOrphans() {
  const std::lock_guard hold(adoption_lock());
  if (adopting.load() == 0) {
    if (::prctl(PR_GET_CHILD_SUBREAPER, &subreaper_before, 0, 0, 0) != 0) subreaper_before = 0;
    (void)::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  }
  adopting.fetch_add(1);
}

AdoptOrphans::~AdoptOrphans() {
  const std::lock_guard hold(adoption_lock());
  if (adopting.load() == 1) {
    const std::lock_guard record(record_lock());
    end_adopted_held();
    (void)::prctl(PR_SET_CHILD_SUBREAPER, subreaper_before, 0, 0, 0);
  }
  adopting.fetch_sub(1);
}

}  // namespace platform

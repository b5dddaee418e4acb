// The parses under way, linked through their watches so that registering one allocates nothing,
// and the waits of the refused requests.
#include "platform/alloc/memory_refusals.hpp"

#include <new>

namespace platform {

namespace {

// whether a parse is watched on this thread
thread_local bool watched_on_thread = false;

}  // namespace

MemoryRefusals& MemoryRefusals::process() {
  // In storage of its own rather than from the allocator, which calls it when it is refused, and
  // never destroyed: threads may still ask for memory while the process ends.
  alignas(MemoryRefusals) static unsigned char storage[sizeof(MemoryRefusals)];
  static MemoryRefusals* const refusals = ::new (storage) MemoryRefusals();
  return *refusals;
}

MemoryRefusals::Watch::Watch(MemoryRefusals& refusals, std::uint64_t size) : refusals_(refusals), size_(size) {
  {
    const std::lock_guard hold(refusals_.lock_);
    begun_ = refusals_.begun_++;
    next_ = refusals_.first_;
    if (next_ != nullptr) next_->previous_ = this;
    refusals_.first_ = this;
  }
  watched_on_thread = true;
}

MemoryRefusals::Watch::~Watch() {
  watched_on_thread = false;
  {
    const std::lock_guard hold(refusals_.lock_);
    if (previous_ != nullptr) {
      previous_->next_ = next_;
    } else {
      refusals_.first_ = next_;
    }
    if (next_ != nullptr) next_->previous_ = previous_;
    if (refusals_.holder_ == this) refusals_.holder_ = nullptr;
    ++refusals_.ends_;
  }
  refusals_.ended_.notify_all();
}

bool MemoryRefusals::Watch::comes_before(const Watch& other) const {
  return size_ != other.size_ ? size_ > other.size_ : begun_ < other.begun_;
}

void MemoryRefusals::wait_for_an_end(std::unique_lock<std::mutex>& hold) {
  const std::uint64_t seen = ends_;
  ++waiting_;
  ended_.wait(hold, [&] { return ends_ != seen; });
  --waiting_;
}

MemoryRefusals::Turn MemoryRefusals::refused_in_watch(Watch& watch) {
  std::unique_lock hold(lock_);
  if (holder_ == &watch) return Turn::HoldReserve;
  bool in_the_way = holder_ != nullptr;
  for (const Watch* other = first_; other != nullptr && !in_the_way; other = other->next_) {
    in_the_way = other != &watch && other->comes_before(watch);
  }
  if (!in_the_way) {
    holder_ = &watch;
    return Turn::HoldReserve;
  }
  wait_for_an_end(hold);
  return Turn::AskAgain;
}

bool MemoryRefusals::wait_for_release() {
  if (watched_on_thread) return false;
  std::unique_lock hold(lock_);
  if (first_ == nullptr) return false;
  wait_for_an_end(hold);
  return true;
}

std::size_t MemoryRefusals::waiting() const {
  const std::lock_guard hold(lock_);
  return waiting_;
}

}  // namespace platform

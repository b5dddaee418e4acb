// A work queue that several threads fill and several threads empty, handing out the largest
// item first (equal sizes in the order they came), so that the work that takes longest starts
// as soon as it is known and no big item is left to run alone at the end.
//
// Thread safety: every member may be called from any thread at once. `take` waits while the
// queue is empty and open; once `close` has been called it returns what is left, then none.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

template <class T>
class LargestFirstQueue {
 public:
  void push(std::uint64_t size, T item) {
    {
      const std::lock_guard lock(mutex_);
      heap_.push_back(Entry{size, pushed_++, std::move(item)});
      std::push_heap(heap_.begin(), heap_.end(), before);
    }
    arrived_.notify_one();
  }

  // No more items will come: takers stop waiting once the queue is empty.
  void close() {
    {
      const std::lock_guard lock(mutex_);
      closed_ = true;
    }
    arrived_.notify_all();
  }

  // The largest item; waits while the queue is empty and open; none once closed and empty.
  std::optional<T> take() {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return !heap_.empty() || closed_; });
    if (heap_.empty()) return std::nullopt;
    std::pop_heap(heap_.begin(), heap_.end(), before);
    T item = std::move(heap_.back().item);
    heap_.pop_back();
    return item;
  }

 private:
  struct Entry {
    std::uint64_t size;
    std::uint64_t order;
    T item;
  };

  // The heap's order: `a` comes out after `b` when it is smaller, or as large and pushed later.
  static bool before(const Entry& a, const Entry& b) { return a.size != b.size ? a.size < b.size : a.order > b.order; }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Entry> heap_;
  std::uint64_t pushed_ = 0;
  bool closed_ = false;
};

}  // namespace platform

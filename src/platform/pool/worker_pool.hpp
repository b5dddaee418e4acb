// The process-wide pool of worker threads on which per-file work runs (oneTBB underneath), and
// the number of processors this process may run on.
//
// Ownership: `WorkerPool::process()` is made on first use and lives until the process ends;
// other pools (for tests and benchmarks that compare thread counts) are owned by their maker.
// Thread safety: `for_each_index` and `map` may be called from several threads at once; each
// call returns when all of its work is done. Work must not throw.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// The processors in this process's affinity mask (sched_getaffinity), at least 1.
std::size_t available_processors();

class WorkerPool {
 public:
  // A pool of `threads` threads (at least 1), the calling thread included.
  explicit WorkerPool(std::size_t threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The one pool of the process, sized by `available_processors`.
  static WorkerPool& process();

  std::size_t thread_count() const { return threads_; }

  // Calls `work(index, slot)` once for every index below `count`. Each index is a task of its
  // own: free workers take the next index in increasing order, so a caller that lists its
  // biggest items first has them started first. `slot` is below `thread_count()` and no two
  // calls running at the same time share one, so a caller can keep per-worker state in a
  // vector of `thread_count()` entries.
  void for_each_index(std::size_t count, const std::function<void(std::size_t index, std::size_t slot)>& work) const;

  // `make(index, slot)` for every index below `count`, in index order whatever thread made it.
  template <class Result, class Make>
  std::vector<Result> map(std::size_t count, Make&& make) const {
    std::vector<std::optional<Result>> made(count);
    for_each_index(count, [&](std::size_t index, std::size_t slot) { made[index].emplace(make(index, slot)); });
    std::vector<Result> results;
    results.reserve(count);
    for (auto& result : made) results.push_back(std::move(*result));
    return results;
  }

 private:
  struct Arena;
  std::size_t threads_;
  std::unique_ptr<Arena> arena_;
};

}  // namespace platform

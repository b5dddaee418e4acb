// The process-wide pool of worker threads on which per-file work runs, and the number of
// processors this process may run on.
//
// Each call starts its workers (platform/thread/thread_start.hpp) and joins them before it
// returns, so that no idle worker keeps a stack and a heap of its own that the next stage of a
// run may need: under a limit on the address space they are what later threads start with. A
// worker that the system refuses to start (no room for its stack or its first memory) is left
// out; the calling thread always works too, so every call does all its work whatever number of
// workers started, and what the work gives does not depend on that number.
//
// Ownership: `WorkerPool::process()` is made on first use and lives until the process ends;
// other pools (for tests and benchmarks that compare thread counts) are owned by their maker.
// Thread safety: `for_each_index` and `map` may be called from several threads at once, work
// included; each call returns when all of its work is done. Work must not throw.
//
// Threads: every call starts up to `thread_count() - 1` workers of its own, whoever calls it. A
// call made from within the work of another (nested) is no exception: it does not borrow the
// outer call's workers, it starts its own beside them, so each level of nesting multiplies the
// threads (a pool of 8 nested once may run 8 x 8 threads at once), and with them the stacks
// that a limit on the address space must hold. Calls made at the same time from several
// threads add up likewise. A smaller pool for the inner call bounds the product.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

// The processors in this process's affinity mask (sched_getaffinity), at least 1.
std::size_t available_processors();

class WorkerPool {
 public:
  // A pool of `threads` threads (at least 1), the calling thread included.
  explicit WorkerPool(std::size_t threads);

  // The one pool of the process, sized by `available_processors`.
  static WorkerPool& process();

  // The threads that a call may run at once, as made: the size of per-worker state, whatever
  // number of workers the system lets start.
  std::size_t thread_count() const { return threads_; }

  // Calls `work(index, slot)` once for every index below `count`. Each index is a task of its
  // own: free workers take the next index in increasing order, so a caller that lists its
  // biggest items first has them started first. `slot` is below `thread_count()` and no two
  // calls of `work` of this call running at the same time share one, so a caller can keep
  // per-worker state in a vector of `thread_count()` entries; the slots are the call's own (a
  // nested or concurrent call numbers its own from 0), so that vector belongs to one call.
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
  std::size_t threads_;
};

}  // namespace platform

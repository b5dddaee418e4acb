// The worker pool: the workers of each call, and the affinity mask's processor count.
#include "platform/pool/worker_pool.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "platform/thread/thread_start.hpp"

namespace platform {

std::size_t available_processors() {
  // the mask may be wider than cpu_set_t on very large machines: grow it until it fits
  for (int cpus = CPU_SETSIZE; cpus <= (1 << 16); cpus *= 2) {
    cpu_set_t* set = CPU_ALLOC(cpus);
    if (set == nullptr) break;
    const std::size_t size = CPU_ALLOC_SIZE(cpus);
    CPU_ZERO_S(size, set);
    const int rc = sched_getaffinity(0, size, set);
    const int count = rc == 0 ? CPU_COUNT_S(size, set) : 0;
    const bool too_small = rc != 0 && errno == EINVAL;
    CPU_FREE(set);
    if (rc == 0) return count > 0 ? static_cast<std::size_t>(count) : 1;
    if (!too_small) break;
  }
  return 1;
}

WorkerPool::WorkerPool(std::size_t threads) : threads_(std::max<std::size_t>(threads, 1)) {}

WorkerPool& WorkerPool::process() {
  static WorkerPool pool(available_processors());
  return pool;
}

void WorkerPool::for_each_index(std::size_t count,
                                const std::function<void(std::size_t index, std::size_t slot)>& work) const {
  if (count == 0) return;
  std::atomic<std::size_t> next{0};
  const auto run = [&](std::size_t slot) {
    for (std::size_t index = next.fetch_add(1, std::memory_order_relaxed); index < count;
         index = next.fetch_add(1, std::memory_order_relaxed)) {
      work(index, slot);
    }
  };
  const std::size_t runners = std::min(threads_, count);
  std::vector<std::jthread> workers;
  workers.reserve(runners - 1);
  for (std::size_t slot = 1; slot < runners; ++slot) {
    auto worker = start_thread([&run, slot] { run(slot); });
    if (!worker) break;  // the indices go to the threads that run
    workers.push_back(std::move(*worker));
  }
  run(0);  // then every worker is joined, as it runs out of indices too
}

}  // namespace platform

// The extension workers of the language server.
#include "zarvek-lsp/extension_runs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "platform/thread/thread_start.hpp"

namespace zarvek_lsp {

namespace {

// The jobs to run now: the first, every job already waiting behind it, one per uri (the last
// that arrived), in the order in which the kept ones arrived.
std::vector<ExtensionJob> newest_per_uri(ExtensionJob first, platform::Receiver<ExtensionJob>& jobs) {
  std::vector<ExtensionJob> taken;
  taken.push_back(std::move(first));
  for (;;) {
    // A deadline of now takes what is already queued without waiting for more.
    auto more = jobs.receive_until(std::chrono::steady_clock::now());
    if (!more) break;
    taken.push_back(std::move(*more));
  }
  std::vector<ExtensionJob> kept;
  for (std::size_t i = 0; i < taken.size(); ++i) {
    // Compares only with later jobs. From A1, B1, A2 it drops A1 and keeps B1, A2. Moving a kept
    // job out is harmless, since no later pass looks back at it.
    const bool superseded = std::any_of(taken.begin() + static_cast<std::ptrdiff_t>(i) + 1, taken.end(),
                                        [&](const ExtensionJob& later) { return later.uri == taken[i].uri; });
    if (!superseded) kept.push_back(std::move(taken[i]));
  }
  return kept;
}

}  // namespace

void run_lsp_extension_worker(std::string id, platform::Receiver<ExtensionJob> jobs,
                              platform::Sender<ServerEvent> events, const ExtensionHost& host, std::stop_token stop) {
  // Both outlive a single job: the process is reused for the next document, and the failures add
  // up across documents until a success.
  std::unique_ptr<RunningExtension> running;
  int failures = 0;
  while (auto first = jobs.receive()) {
    for (ExtensionJob& job : newest_per_uri(std::move(*first), jobs)) {
      // Retries the same job until it succeeds, the failures reach the limit or a stop is
      // requested. After giving up, the loop body is skipped, yet the queue is still emptied, so
      // jobs do not pile up.
      while (failures < kExtensionGiveUp && !stop.stop_requested()) {
        std::string error;
        if (!running) {
          auto opened = host.open_extension(id, stop);
          if (opened) {
            running = std::move(*opened);
          } else {
            error = std::move(opened.error());
          }
        }
        if (running) {
          auto linted = running->lint_with_extension(job.path, job.text);
          if (linted) {
            (void)events.send(ExtensionResults{id, job.uri, std::move(*linted), job.generation});
            // A success clears the count, so only failures in a row lead to giving up: three
            // failures, a success and three more still leave the extension running.
            failures = 0;
            break;
          }
          error = std::move(linted.error());
          running.reset();  // discarded: killed at once, no "shutdown"
        }
        // a failure that the stop made is no failure of the extension's
        if (stop.stop_requested()) break;
        // `failures` does not yet include this one. With a limit of 4, the values 0 to 2 announce
        // another start and 3 announces the end.
        const char* next = failures == kExtensionGiveUp - 1 ? "it will not run again until the server restarts"
                                                            : "starting it again";
        (void)events.send(ShowWarning{
            fmt::format("zarvek: the extension rule `{}` failed ({}); {}", host.shown_extension_id(id), error, next)});
        failures += 1;
      }
    }
    if (stop.stop_requested()) break;
  }
  // Reached when the queue has closed or a stop was requested. After a failure `running` is empty
  // and there is nothing to shut down.
  if (running) running->close_extension();
}

std::expected<void, std::string> ExtensionWorkers::dispatch(const std::vector<std::string>& ids,
                                                            const ExtensionJob& job) {
  // A missing worker is entered in `queues_` only after its thread has started, so an id whose
  // thread was refused is tried again at the next dispatch.
  for (const std::string& id : ids) {
    auto queue = queues_.find(id);
    if (queue == queues_.end()) {
      auto [sender, receiver] = platform::make_channel<ExtensionJob>();
      threads_.reserve(threads_.size() + 1);  // so that keeping the started worker cannot fail
      {
        const std::lock_guard lock(running_.mutex);
        // Counted before the thread starts. A quick worker could otherwise subtract itself first
        // and wrap the unsigned count below zero.
        running_.count += 1;
      }
      // The thread owns its receiver, sender and stop token but uses `this` and `host_` directly,
      // so it must be joined before this object goes; `close` does that.
      auto worker = platform::start_thread(
          [this, id, jobs = std::move(receiver), events = events_.clone(), stop = stop_.get_token()]() mutable {
            run_lsp_extension_worker(id, std::move(jobs), std::move(events), host_, std::move(stop));
            const std::lock_guard lock(running_.mutex);
            // Subtracted only after the worker body has returned, so a count of zero means that
            // the extensions have been shut down too.
            running_.count -= 1;
            running_.changed.notify_all();
          });
      if (!worker) {
        const std::lock_guard lock(running_.mutex);
        // No thread will subtract this worker, so it is taken back here; otherwise `close` would
        // wait out the whole grace period.
        running_.count -= 1;
        return std::unexpected(fmt::format("cannot start the worker of the extension rule `{}`: {}",
                                           host_.shown_extension_id(id),
                                           platform::refused_thread_text(worker.error())));
      }
      threads_.push_back(std::move(*worker));
      queue = queues_.emplace(id, std::move(sender)).first;
    }
    (void)queue->second.send(job);  // a closed queue drops the job without a word
  }
  return {};
}

void ExtensionWorkers::close() {
  // Destroying the senders closes the queues, which lets each worker finish its jobs and leave its
  // loop. This has to come before the wait, or idle workers would stay blocked in `receive`.
  queues_.clear();
  events_ = platform::Sender<ServerEvent>();
  {
    std::unique_lock lock(running_.mutex);
    // Returns as soon as the count is zero, so the full five seconds pass only when a worker is
    // still busy.
    running_.changed.wait_for(lock, kWorkersFinishGrace, [&] { return running_.count == 0; });
  }
  // Must come before the joins, which have no time limit. A second call, as from the destructor
  // after an explicit `close`, finds no workers and returns at once.
  stop_.request_stop();
  for (std::jthread& thread : threads_) thread.join();
  threads_.clear();
}

}  // namespace zarvek_lsp

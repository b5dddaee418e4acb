// Deferred extension runs of the language server: the two interfaces through which it
// reaches extension rules, and the worker threads (one per extension id) that run them away
// from the loop, keeping a process alive between documents, starting it again after a failure
// and giving up after four failures in a row.
// Thread safety: an `ExtensionHost` is shared by every worker and must be usable from several
// threads at once; a `RunningExtension` belongs to one worker. `ExtensionWorkers` is used by
// the loop thread only.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/process/channel.hpp"
#include "zarvek-core/diagnostic.hpp"
#include "zarvek-lsp/server_event.hpp"

namespace zarvek_lsp {

// One started extension. Dropping it without `close_extension` discards it: its process is
// killed at once and gets no "shutdown".
class RunningExtension {
 public:
  virtual ~RunningExtension() = default;
  // The findings of the extension for one buffer, or the error text of the failure.
  virtual std::expected<std::vector<zarvek_core::Diagnostic>, std::string> lint_with_extension(
      const std::string& path, const std::string& text) = 0;
  // Shuts the extension down; what that gives is ignored. Nothing else is called afterwards.
  virtual void close_extension() = 0;
};

class ExtensionHost {
 public:
  virtual ~ExtensionHost() = default;
  // The ids of the extension implementations that apply to a document path.
  virtual std::vector<std::string> list_extension_ids(const std::string& path) const = 0;
  // Starts the extension of `id`. Once `stop` is requested, its start and every request of it
  // (its shutdown too) under way or to come fail within a moment, its process ended with what it
  // started.
  virtual std::expected<std::unique_ptr<RunningExtension>, std::string> open_extension(const std::string& id,
                                                                                       std::stop_token stop) const = 0;
  // The id as the user knows the extension, for the server's messages: the id itself, unless the
  // host's ids carry more than the rule and its implementation.
  virtual std::string shown_extension_id(const std::string& id) const { return id; }
};

// One request to a worker: a document's text as it was at `generation`.
struct ExtensionJob {
  std::string uri;
  std::string path;
  std::string text;
  std::uint64_t generation = 0;
};

// Failures in a row after which a worker drops every job until the server ends.
inline constexpr int kExtensionGiveUp = 4;

// How long the workers have, once the loop has ended, to handle the jobs they were given and
// shut their extensions down; then what is still under way is stopped.
inline constexpr std::chrono::seconds kWorkersFinishGrace{5};

// The body of one worker thread: takes jobs until its queue closes or `stop` is requested,
// then closes its extension if one is running. Once `stop` is requested, the start, request or
// shutdown under way fails at once and ends the extension, nothing more is started or tried
// again, and no failure is shown.
void run_lsp_extension_worker(std::string id, platform::Receiver<ExtensionJob> jobs,
                              platform::Sender<ServerEvent> events, const ExtensionHost& host, std::stop_token stop);

// The workers of one server run, started on first use of their id; each id has at most one.
class ExtensionWorkers {
 public:
  ExtensionWorkers(const ExtensionHost& host, platform::Sender<ServerEvent> events)
      : host_(host), events_(std::move(events)) {}
  ExtensionWorkers(const ExtensionWorkers&) = delete;
  ExtensionWorkers& operator=(const ExtensionWorkers&) = delete;
  ~ExtensionWorkers() { close(); }

  // Sends `job` to the worker of each id, in order, starting the workers that are missing. The
  // error says which worker the system refused a thread, and why; the ids after it get no job.
  std::expected<void, std::string> dispatch(const std::vector<std::string>& ids, const ExtensionJob& job);
  // Closes every job queue and waits until every worker has ended: each first handles the jobs
  // it was given and shuts its extension down, within `kWorkersFinishGrace`; then the workers
  // are stopped, so an extension still starting, busy with a request or shutting down is
  // killed with what it started, and the jobs left are dropped.
  void close();

 private:
  const ExtensionHost& host_;
  platform::Sender<ServerEvent> events_;
  std::unordered_map<std::string, platform::Sender<ExtensionJob>> queues_;
  std::vector<std::jthread> threads_;
  std::stop_source stop_;
  // The workers that have not ended yet.
  struct Running {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t count = 0;
  } running_;
};

}  // namespace zarvek_lsp

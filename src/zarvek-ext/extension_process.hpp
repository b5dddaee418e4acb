// Extension processes: starting one, its "initialize", "lint/files" and "shutdown" exchanges
// under time limits, and killing it when it outlives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/chained_error.hpp"
#include "platform/process/channel.hpp"
#include "platform/process/child_process.hpp"
#include "zarvek-ext/line_reader.hpp"
#include "zarvek-ext/pipe_threads.hpp"
#include "zarvek-ext/protocol.hpp"
#include "zarvek-ext/records.hpp"
#include "zarvek-ext/timeouts.hpp"

namespace zarvek_ext {

// One running extension, owned by one caller at a time (it may move between threads). Its
// child leads a process group of its own, and whenever the child is reaped (it ended, or it
// was killed) what is left of that group is killed too: an extension that ends takes what it
// started with it. Releasing it (dropping it, or the end of `shutdown_extension`) kills the
// child with SIGKILL unless it is known to have ended, reaps it, stops the reader thread at once (even in the
// middle of a line, even when something else holds the extension's output open) and closes
// both channels, which ends the writer thread.
// A failed exchange discards the process the same way but keeps the child's status: what the
// extension writes after a failure can never be taken as the reply to a later request, and
// every later exchange fails with "extension closed its stdout during `{}`".
// The owner may hand a stop token at the start: once a stop is requested, every exchange, under
// way or to come, and the wait for the end after "shutdown", fail within a moment, the extension
// killed with its group and reaped.
class ExtensionProcess {
 public:
  ExtensionProcess(ExtensionProcess&& other) noexcept = default;
  ExtensionProcess& operator=(ExtensionProcess&& other) noexcept;
  ExtensionProcess(const ExtensionProcess&) = delete;
  ExtensionProcess& operator=(const ExtensionProcess&) = delete;
  ~ExtensionProcess() { release(); }

  const std::vector<RuleInfo>& announced_rules() const { return announced_rules_; }
  const ExtensionTimeouts& timeouts() const { return timeouts_; }
  // The id of the last request written: 0 before "initialize", 1 after it.
  std::uint64_t last_id() const { return last_id_; }
  const platform::ChildProcess& child() const { return child_; }

 private:
  friend std::expected<ExtensionProcess, platform::ChainedError> spawn_extension(
      const std::vector<std::string>&, const std::optional<std::filesystem::path>&, ExtensionTimeouts, std::size_t,
      std::stop_token);
  friend struct ExtensionExchange;

  ExtensionProcess(platform::Sender<std::string> requests, platform::Receiver<ReplyLine> lines,
                   platform::FileDescriptor reader_stop, ExtensionTimeouts timeouts, platform::ChildProcess child,
                   std::stop_token stop);
  // Kills and reaps the child (its status stays readable), stops the reader and closes both
  // channels.
  void discard() noexcept;
  void release() noexcept;

  platform::Sender<std::string> requests_;
  platform::Receiver<ReplyLine> lines_;
  // Closing it stops the reader thread.
  platform::FileDescriptor reader_stop_;
  std::vector<RuleInfo> announced_rules_;
  ExtensionTimeouts timeouts_;
  std::uint64_t last_id_ = 0;
  platform::ChildProcess child_;
  std::stop_token stop_;
};

// What `start_extension` gives: the process and the languages of its announced rules, rule
// after rule (duplicates kept, unsorted).
struct StartedExtension {
  ExtensionProcess process;
  std::vector<std::string> announced_languages;
};

// Starts `words` (program, then its arguments; no shell) in `working_folder` (none: ours),
// which is opened first: the child starts in the folder so opened, and a folder that cannot be
// opened is a start that failed. Then performs "initialize" within the start limit. A reply line longer than `max_line`
// bytes fails its exchange. A stop requested through `stop` ends the exchanges (see `ExtensionProcess`).
std::expected<ExtensionProcess, platform::ChainedError> spawn_extension(
    const std::vector<std::string>& words, const std::optional<std::filesystem::path>& working_folder,
    ExtensionTimeouts timeouts, std::size_t max_line = kMaxReplyLine, std::stop_token stop = {});

// Sends `files` in one "lint/files" request and returns the findings of the reply. On a
// failure the process stays with the caller, discarded (see `ExtensionProcess`).
std::expected<std::vector<WireDiagnostic>, platform::ChainedError> extension_lint_files(
    ExtensionProcess& process, std::span<const ExtensionFile> files);

// Sends "shutdown", then gives the extension 5 seconds to end by itself before killing it.
std::expected<void, platform::ChainedError> shutdown_extension(ExtensionProcess process);

// `spawn_extension` with the limits of `read_extension_timeouts`.
std::expected<StartedExtension, platform::ChainedError> start_extension(
    const std::vector<std::string>& words, const std::optional<std::filesystem::path>& working_folder,
    std::stop_token stop = {});

std::expected<void, platform::ChainedError> stop_extension(StartedExtension started);

}  // namespace zarvek_ext

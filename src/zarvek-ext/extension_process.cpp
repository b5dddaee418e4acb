// Starting extension processes, the timed exchange of one request, shutting down and
// releasing.
#include "zarvek-ext/extension_process.hpp"

#include <chrono>
#include <system_error>
#include <utility>

#include "platform/io/folder_at.hpp"
#include "platform/thread/thread_start.hpp"

namespace zarvek_ext {

using platform::ChainedError;
using platform::json::JsonValue;

// While a reply is awaited the child is looked at this often: an extension that has ended
// while a process of its own still holds its output open would otherwise be waited for until
// the limit. Once it is seen to have ended, its last line or the end of its output may still
// take `platform::kChildPipeGrace` to come through the reader; then it is reaped, which stops
// what is left of its process group.
constexpr auto kExitPollInterval = std::chrono::milliseconds(50);

// The exchange of one request, with access to the process's innards.
struct ExtensionExchange {
  using Clock = std::chrono::steady_clock;

  static std::expected<JsonValue, ExtensionError> request(ExtensionProcess& process, std::string_view method,
                                                          const JsonValue& params, LimitSeconds limit) {
    process.last_id_ += 1;
    // A writer that has already ended drops the request: the failure then shows as a closed
    // output or a time-out below.
    (void)process.requests_.send(request_line(process.last_id_, method, params));
    auto reply = await_reply(process, method, limit);
    if (!reply) process.discard();
    return reply;
  }

  static std::expected<JsonValue, ExtensionError> await_reply(ExtensionProcess& process, std::string_view method,
                                                              LimitSeconds limit) {
    const auto deadline = deadline_after(limit);
    const auto until = [&](Clock::duration step) {
      const auto end = Clock::now() + step;
      return deadline && *deadline < end ? *deadline : end;
    };
    for (;;) {
      if (auto stopped = end_if_stopped(process, method); !stopped) return std::unexpected(stopped.error());
      auto line = process.lines_.receive_until(until(kExitPollInterval));
      if (line) return take(*line, method);
      if (line.error() == platform::ReceiveFailure::Disconnected) {
        return std::unexpected(ExtensionError::closed_stdout(method));
      }
      if (deadline && Clock::now() >= *deadline) {
        if (auto ended = end_child(process); !ended) return std::unexpected(ended.error());
        return std::unexpected(ExtensionError::not_answered(method, limit_text(limit)));
      }
      auto ended = process.child_.has_ended();
      if (!ended) return std::unexpected(ExtensionError::system(ended.error()));
      if (!*ended) continue;
      auto last = process.lines_.receive_until(until(platform::kChildPipeGrace));
      if (last) return take(*last, method);
      auto status = process.child_.wait();
      if (!status) return std::unexpected(ExtensionError::system(status.error()));
      if (last.error() == platform::ReceiveFailure::Disconnected) {
        return std::unexpected(ExtensionError::closed_stdout(method));
      }
      return std::unexpected(ExtensionError::ended(method, *status));
    }
  }

  // Kills the child with its group and reaps it.
  static std::expected<void, ExtensionError> end_child(ExtensionProcess& process) {
    if (auto killed = process.child_.kill(); !killed) return std::unexpected(ExtensionError::system(killed.error()));
    if (auto waited = process.child_.wait(); !waited) return std::unexpected(ExtensionError::system(waited.error()));
    return {};
  }

  // Once the owner has asked for a stop: ends the child and fails with "stopped" (or the
  // system's error of ending it).
  static std::expected<void, ExtensionError> end_if_stopped(ExtensionProcess& process, std::string_view method) {
    if (!process.stop_.stop_requested()) return {};
    if (auto ended = end_child(process); !ended) return ended;
    return std::unexpected(ExtensionError::stopped(method));
  }

  static std::expected<JsonValue, ExtensionError> take(const ReplyLine& line, std::string_view method) {
    if (!line) return std::unexpected(ExtensionError::line_too_long(method, line.error().max_line));
    return judge_reply(*line, method);
  }

  static void announce(ExtensionProcess& process, std::vector<RuleInfo> rules) {
    process.announced_rules_ = std::move(rules);
  }

  static platform::ChildProcess& child(ExtensionProcess& process) { return process.child_; }
};

ExtensionProcess::ExtensionProcess(platform::Sender<std::string> requests, platform::Receiver<ReplyLine> lines,
                                   platform::FileDescriptor reader_stop, ExtensionTimeouts timeouts,
                                   platform::ChildProcess child, std::stop_token stop)
    : requests_(std::move(requests)),
      lines_(std::move(lines)),
      reader_stop_(std::move(reader_stop)),
      timeouts_(timeouts),
      child_(std::move(child)),
      stop_(std::move(stop)) {}

ExtensionProcess& ExtensionProcess::operator=(ExtensionProcess&& other) noexcept {
  if (this != &other) {
    release();
    requests_ = std::move(other.requests_);
    lines_ = std::move(other.lines_);
    reader_stop_ = std::move(other.reader_stop_);
    announced_rules_ = std::move(other.announced_rules_);
    timeouts_ = other.timeouts_;
    last_id_ = other.last_id_;
    child_ = std::move(other.child_);
    stop_ = std::move(other.stop_);
  }
  return *this;
}

void ExtensionProcess::discard() noexcept {
  // The child goes first (killed unless known to have ended, and reaped, so no zombie is
  // left behind); then the reader is stopped, which closes our end of the extension's output
  // at once; then the writer's channel, which closes the extension's input, and the reader's.
  if (child_.valid()) {
    (void)child_.kill();
    (void)child_.wait();
  }
  reader_stop_.reset();
  requests_ = platform::Sender<std::string>();
  lines_ = platform::Receiver<ReplyLine>();
}

void ExtensionProcess::release() noexcept {
  discard();
  child_ = platform::ChildProcess();
  announced_rules_.clear();
}

std::expected<ExtensionProcess, ChainedError> spawn_extension(
    const std::vector<std::string>& words, const std::optional<std::filesystem::path>& working_folder,
    ExtensionTimeouts timeouts, std::size_t max_line, std::stop_token stop) {
  if (words.empty()) return std::unexpected(platform::chain(ExtensionError::empty_command()));
  // The folder is the caller's (the project's root), named by its path as the user found it.
  std::optional<platform::FileDescriptor> folder;
  if (working_folder) {
    auto opened = platform::open_folder(*working_folder, platform::FolderAccess::Search);
    if (!opened)
      return std::unexpected(platform::chain(ExtensionError::cannot_start(words.front(), opened.error().message())));
    folder = std::move(*opened);
  }
  const platform::ChildCommand command{words, folder ? &*folder : nullptr, true, true};
  auto child = platform::ChildProcess::spawn(command);
  if (!child)
    return std::unexpected(platform::chain(ExtensionError::cannot_start(words.front(), child.error().message())));

  auto input = child->take_stdin();
  if (!input) return std::unexpected(platform::chain(ExtensionError::missing_stdin()));
  auto output = child->take_stdout();
  if (!output) return std::unexpected(platform::chain(ExtensionError::missing_stdout()));

  auto reader_stop = platform::make_pipe();
  if (!reader_stop)
    return std::unexpected(platform::chain(ExtensionError::cannot_start(words.front(), reader_stop.error().message())));

  auto [request_sender, request_receiver] = platform::make_channel<std::string>();
  auto [line_sender, line_receiver] = platform::make_channel<ReplyLine>();
  // a thread of the exchange that the system refuses: the extension cannot start
  const auto refused_thread = [&](const std::error_code& error) {
    return std::unexpected(
        platform::chain(ExtensionError::cannot_start(words.front(), platform::refused_thread_text(error))));
  };
  if (auto started = platform::start_detached_thread(
          [input = std::move(*input), requests = std::move(request_receiver)]() mutable {
            write_extension_stdin(std::move(input), std::move(requests));
          });
      !started) {
    return refused_thread(started.error());
  }
  if (auto started = platform::start_detached_thread(
          [output = LineReader(std::move(*output), std::move(reader_stop->read), max_line),
           lines = std::move(line_sender)]() mutable { read_extension_stdout(std::move(output), std::move(lines)); });
      !started) {
    return refused_thread(started.error());
  }

  ExtensionProcess process(std::move(request_sender), std::move(line_receiver), std::move(reader_stop->write), timeouts,
                           std::move(*child), std::move(stop));
  // On any failure below `process` is released on return, which kills the child unless a
  // time-out already did.
  auto result = ExtensionExchange::request(process, kInitialize, initialize_params(), timeouts.start_limit);
  if (!result) return std::unexpected(platform::chain(result.error()));
  auto initialized = read_initialize_result(*result);
  if (!initialized)
    return std::unexpected(platform::chain(ExtensionError::invalid_record(initialized.error().message)));
  ExtensionExchange::announce(process, std::move(initialized->rules));
  return process;
}

std::expected<std::vector<WireDiagnostic>, ChainedError> extension_lint_files(ExtensionProcess& process,
                                                                              std::span<const ExtensionFile> files) {
  auto result =
      ExtensionExchange::request(process, kLintFiles, lint_files_params(files), process.timeouts().request_limit);
  if (!result) return std::unexpected(platform::chain(result.error()));
  auto linted = read_lint_result(*result);
  if (!linted) return std::unexpected(platform::chain(ExtensionError::invalid_record(linted.error().message)));
  return std::move(linted->diagnostics);
}

std::expected<void, ChainedError> shutdown_extension(ExtensionProcess process) {
  // `process` is released on every return.
  auto result = ExtensionExchange::request(process, kShutdown, JsonValue(nullptr), process.timeouts().request_limit);
  if (!result) return std::unexpected(platform::chain(result.error()));

  platform::ChildProcess& child = ExtensionExchange::child(process);
  const auto deadline = std::chrono::steady_clock::now() + kShutdownGrace;
  for (;;) {
    auto ended = child.try_wait();
    if (!ended) return std::unexpected(platform::chain(ExtensionError::system(ended.error())));
    if (*ended) return {};
    if (auto stopped = ExtensionExchange::end_if_stopped(process, kShutdown); !stopped)
      return std::unexpected(platform::chain(stopped.error()));
    if (std::chrono::steady_clock::now() >= deadline) {
      if (auto killed = child.kill(); !killed)
        return std::unexpected(platform::chain(ExtensionError::system(killed.error())));
      if (auto waited = child.wait(); !waited)
        return std::unexpected(platform::chain(ExtensionError::system(waited.error())));
      return std::unexpected(platform::chain(ExtensionError::did_not_end(kShutdownGrace.count())));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::expected<StartedExtension, ChainedError> start_extension(
    const std::vector<std::string>& words, const std::optional<std::filesystem::path>& working_folder,
    std::stop_token stop) {
  auto process = spawn_extension(words, working_folder, read_extension_timeouts(), kMaxReplyLine, std::move(stop));
  if (!process) return std::unexpected(std::move(process.error()));
  std::vector<std::string> languages;
  for (const auto& rule : process->announced_rules()) {
    languages.insert(languages.end(), rule.languages.begin(), rule.languages.end());
  }
  return StartedExtension{std::move(*process), std::move(languages)};
}

std::expected<void, ChainedError> stop_extension(StartedExtension started) {
  return shutdown_extension(std::move(started.process));
}

}  // namespace zarvek_ext

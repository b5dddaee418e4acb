// Test helpers of the language server: framing a message, reading framed output back, and a
// server loop run on its own thread with its input on a pipe and its output in memory.
#pragma once

#include <fmt/format.h>
#include <sys/ioctl.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/process/child_process.hpp"
#include "zarvek-lsp/server_loop.hpp"

namespace lsp_test {

inline std::string framed(std::string_view body) {
  return fmt::format("Content-Length: {}\r\n\r\n{}", body.size(), body);
}

// The bodies of the framed messages in `output`, in order; a malformed frame ends the list
// with "<bad frame>".
inline std::vector<std::string> bodies(std::string_view output) {
  std::vector<std::string> out;
  constexpr std::string_view kHead = "Content-Length: ";
  while (!output.empty()) {
    const std::size_t blank = output.find("\r\n\r\n");
    if (!output.starts_with(kHead) || blank == std::string_view::npos) {
      out.emplace_back("<bad frame>");
      break;
    }
    const std::size_t length = std::stoul(std::string(output.substr(kHead.size(), blank - kHead.size())));
    out.emplace_back(output.substr(blank + 4, length));
    output.remove_prefix(blank + 4 + length);
  }
  return out;
}

// Output gathered in memory; shared with the test while the loop writes it.
struct CapturedOutput {
  std::mutex mutex;
  std::string bytes;
  bool fail_writes = false;

  std::string text() {
    std::lock_guard lock(mutex);
    return bytes;
  }
};

class CapturingOutput final : public zarvek_lsp::MessageOutput {
 public:
  explicit CapturingOutput(std::shared_ptr<CapturedOutput> sink) : sink_(std::move(sink)) {}
  std::expected<void, std::error_code> write_and_flush(std::string_view bytes) override {
    std::lock_guard lock(sink_->mutex);
    if (sink_->fail_writes) return std::unexpected(std::make_error_code(std::errc::broken_pipe));
    sink_->bytes.append(bytes);
    return {};
  }

 private:
  std::shared_ptr<CapturedOutput> sink_;
};

// `serve_messages` on a thread of its own, fed through a pipe.
class ServerRun {
 public:
  ServerRun(zarvek_lsp::LintCallback callback, zarvek_lsp::ServerOptions options,
            std::filesystem::path root = "/project")
      : callback_(std::move(callback)), options_(options), root_(std::move(root)) {
    auto pipe = platform::make_pipe();
    input_ = std::move(pipe->write);
    thread_ = std::thread([this, read = std::move(pipe->read)]() mutable {
      result_ = zarvek_lsp::serve_messages(zarvek_lsp::BufferedInput(std::move(read)),
                                           std::make_unique<CapturingOutput>(output_), root_, callback_, options_);
    });
  }
  ServerRun(const ServerRun&) = delete;
  ServerRun& operator=(const ServerRun&) = delete;
  ~ServerRun() { finish(); }

  void send_raw(std::string_view bytes) { (void)platform::write_all(input_, bytes); }
  void send(std::string_view body) { send_raw(framed(body)); }
  // Sends a message that makes the loop publish findings (an open, a change with a text, a
  // close) and waits, up to a minute, until it has: a next message then never waits in the
  // loop's queue behind this one, where a change would count as superseded. False on timeout.
  bool send_and_await_publication(std::string_view body) {
    const std::size_t before = publications();
    send(body);
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (publications() == before) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Waits, up to a minute, until the loop's reader has taken every byte sent so far off the
  // pipe. False on timeout.
  bool await_input_taken() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (int waiting = 1; waiting > 0;) {
      if (::ioctl(input_.get(), FIONREAD, &waiting) != 0) return false;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  void close_input() { input_.reset(); }
  // Waits for the loop to end (closing the input first) and returns its result.
  const std::expected<void, std::string>& finish() {
    close_input();
    if (thread_.joinable()) thread_.join();
    return result_;
  }
  std::vector<std::string> messages() { return bodies(output_->text()); }
  // How many "textDocument/publishDiagnostics" notifications the loop has written.
  std::size_t publications() {
    std::size_t count = 0;
    for (const std::string& body : messages())
      count += body.find("\"textDocument/publishDiagnostics\"") != std::string::npos;
    return count;
  }
  std::shared_ptr<CapturedOutput> output() { return output_; }

 private:
  zarvek_lsp::LintCallback callback_;
  zarvek_lsp::ServerOptions options_;
  std::filesystem::path root_;
  std::shared_ptr<CapturedOutput> output_ = std::make_shared<CapturedOutput>();
  platform::FileDescriptor input_;
  std::expected<void, std::string> result_;
  std::thread thread_;
};

}  // namespace lsp_test

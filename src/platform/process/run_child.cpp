// A child run to its end: poll(2) over its output pipes while looking at whether the child has
// ended, then a wait that checks the clock.
#include "platform/process/run_child.hpp"

#include <poll.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <thread>

#include <fmt/format.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// How often, in milliseconds, a child whose pipes are open is looked at: one that has ended
// while something it started holds its output open is then seen within this time.
constexpr int kExitCheckMs = 50;

// Milliseconds that poll(2) may wait: -1 without a deadline, 0 once it has passed.
int poll_timeout(std::optional<Clock::time_point> deadline) {
  if (!deadline) return -1;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > 60'000 ? 60'000 : static_cast<int>(left);
}

bool passed(std::optional<Clock::time_point> deadline) { return deadline && Clock::now() >= *deadline; }

std::unexpected<ChildRunError> timed_out(ChildProcess& child) {
  (void)child.stop();
  return std::unexpected(ChildRunError{ChildRunError::Kind::TimedOut, std::make_error_code(std::errc::timed_out)});
}

std::unexpected<ChildRunError> too_much_output(ChildProcess& child, bool on_standard_error, std::size_t limit) {
  (void)child.stop();
  return std::unexpected(ChildRunError{ChildRunError::Kind::TooMuchOutput,
                                       std::make_error_code(std::errc::file_too_large), on_standard_error, limit});
}

std::unexpected<ChildRunError> io_error(std::error_code code) {
  return std::unexpected(ChildRunError{ChildRunError::Kind::Io, code});
}

}  // namespace

std::string too_much_output_text(const ChildRunError& error) {
  const std::size_t mib = error.output_limit >> 20;
  const std::string limit = mib > 0 && (error.output_limit & ((std::size_t{1} << 20) - 1)) == 0
                                ? fmt::format("{} MiB", mib)
                                : fmt::format("{} bytes", error.output_limit);
  return fmt::format("wrote more than {} to its {}", limit,
                     error.on_standard_error ? "standard error" : "standard output");
}

std::expected<FinishedChild, ChildRunError> run_child(const ChildCommand& command,
                                                      std::optional<Clock::time_point> deadline,
                                                      std::size_t output_limit) {
  auto spawned = ChildProcess::spawn(command);
  if (!spawned) return std::unexpected(ChildRunError{ChildRunError::Kind::Start, spawned.error()});
  ChildProcess& child = *spawned;
  child.take_stdin().reset();

  FinishedChild finished;
  struct Stream {
    std::optional<FileDescriptor> fd;
    std::string* text;
    bool is_standard_error;
  };
  std::array<Stream, 2> streams{Stream{child.take_stdout(), &finished.output, false},
                                Stream{child.take_stderr(), &finished.errors, true}};
  std::array<char, 65536> buffer{};
  // Once the child has ended its pipes are read until they close or this instant passes, and
  // once more after its group has been stopped: what it started may hold them open.
  std::optional<Clock::time_point> pipes_until;
  bool group_stopped = false;
  for (;;) {
    std::array<pollfd, 2> polled{};
    std::array<Stream*, 2> owners{};
    nfds_t count = 0;
    for (Stream& stream : streams) {
      if (!stream.fd) continue;
      polled[count] = pollfd{stream.fd->get(), POLLIN, 0};
      owners[count++] = &stream;
    }
    if (count == 0) break;
    if (pipes_until && Clock::now() >= *pipes_until) {
      if (group_stopped) break;
      if (auto reaped = child.try_wait(); !reaped) return io_error(reaped.error());
      group_stopped = true;
      pipes_until = Clock::now() + kChildPipeGrace;
      continue;
    }
    int timeout = kExitCheckMs;
    if (pipes_until) {
      timeout = poll_timeout(pipes_until);
    } else if (deadline) {
      timeout = std::min(timeout, poll_timeout(deadline));
    }
    const int ready = ::poll(polled.data(), count, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return io_error(std::error_code(errno, std::generic_category()));
    }
    for (nfds_t i = 0; ready > 0 && i < count; ++i) {
      if (polled[i].revents == 0) continue;
      auto got = read_some(*owners[i]->fd, buffer);
      if (!got) return io_error(got.error());
      if (*got == 0) {
        owners[i]->fd.reset();
      } else if (*got > output_limit - owners[i]->text->size()) {
        return too_much_output(child, owners[i]->is_standard_error, output_limit);
      } else {
        owners[i]->text->append(buffer.data(), *got);
      }
    }
    if (pipes_until) continue;
    auto ended = child.has_ended();
    if (!ended) return io_error(ended.error());
    if (*ended) {
      pipes_until = Clock::now() + kChildPipeGrace;
    } else if (passed(deadline)) {
      return timed_out(child);
    }
  }

  for (;;) {
    auto status = child.try_wait();
    if (!status) return io_error(status.error());
    if (*status) {
      if (WIFEXITED(**status)) finished.exit_code = WEXITSTATUS(**status);
      return finished;
    }
    if (passed(deadline)) return timed_out(child);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace platform

// Child processes: starting a program from its argument words (no shell) with piped standard
// input and output, in a process group of its own; polling, waiting for, and killing it with
// what it started; the owned pipe ends and the interrupt-safe reads and writes on them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/file_descriptor.hpp"
#include "platform/process/ending_signals.hpp"

namespace platform {

// Both ends of a new pipe, close-on-exec from the start, neither of them on descriptors
// 0 to 2: duplicating a descriptor onto itself would keep its close-on-exec flag.
struct PipeEnds {
  FileDescriptor read;
  FileDescriptor write;
};
std::expected<PipeEnds, std::error_code> make_pipe();

// Reads what is available, up to `buffer.size()` bytes; 0 at the end of the input. Reads
// interrupted by a signal are repeated.
std::expected<std::size_t, std::error_code> read_some(const FileDescriptor& fd, std::span<char> buffer);

// Writes all of `bytes`, going on after partial writes and repeating interrupted ones. A
// write that writes nothing is an error.
std::expected<void, std::error_code> write_all(const FileDescriptor& fd, std::string_view bytes);
// The same for a descriptor that is not owned here (standard output, standard error).
std::expected<void, std::error_code> write_all(int fd, std::string_view bytes);

// Sets SIGPIPE to be ignored for the whole process, so that a write to a pipe whose reader is
// gone fails with an error instead of ending the process. The program's entry calls it once.
void ignore_sigpipe();

// Blocks SIGPIPE for the calling thread alone: a thread that writes to pipes of other
// processes then sees a failed write whatever the process-wide disposition is.
void block_sigpipe_in_this_thread();

struct ChildCommand {
  // The program (searched in PATH when it has no "/") and then its arguments, one word each.
  std::vector<std::string> words;
  // The folder the child starts in, opened by the caller and borrowed until `spawn` returns;
  // none: the working folder of this process. The child changes into it by its descriptor, so
  // the folder that was opened is the one it runs in, whatever its path names by then (a
  // folder renamed away and a link put in its place): no child is ever started in a folder
  // named by a path.
  const FileDescriptor* working_folder = nullptr;
  // A new pipe for each of these; otherwise the stream is this process's own.
  bool pipe_stdin = false;
  bool pipe_stdout = false;
  bool pipe_stderr = false;
};

// How long the pipes of a child that has ended are still read: what it wrote before it ended
// is there at once, but something it started may hold them open without end.
inline constexpr std::chrono::milliseconds kChildPipeGrace{1000};

// How long a child that is stopped (`ChildProcess::stop`) has to end before it is killed.
inline constexpr std::chrono::milliseconds kChildStopGrace{1000};
// A child `zarvek` that is stopped ends its own children's groups within its grace, before
// its parent's grace is over and it would be killed with them still running.
static_assert(kGroupEndingGrace < kChildStopGrace);

// A started child. Pipes are created close-on-exec, so no other child ever inherits them;
// the child starts with every signal at its default disposition and none blocked, as the
// leader of a new process group, so that what it starts can be stopped with it: whenever the
// child is reaped, what is left of its group is killed with SIGKILL first (the group is
// addressed while the child's id still names it), and an ending signal of this process is
// passed on to the group (`SignalledGroup`). A child that has not been waited for when its
// handle is dropped is killed with its group and reaped. A child is known from its start to
// its reaping, so that it is never taken for one that this process adopted, and its reaping
// ends those that are left when adoption is on (`AdoptOrphans`).
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Fails with the operating system's error when the program cannot be started (an empty
  // word list is `invalid_argument`, and a start while an ending signal ends this process is
  // `interrupted`).
  static std::expected<ChildProcess, std::error_code> spawn(const ChildCommand& command);

  bool valid() const { return pid_ > 0; }
  pid_t id() const { return pid_; }

  // The pipe ends of this side; each can be taken once.
  std::optional<FileDescriptor> take_stdin();
  std::optional<FileDescriptor> take_stdout();
  std::optional<FileDescriptor> take_stderr();

  // The wait status (as `waitpid` gives it) once the child has been reaped.
  std::optional<int> exit_status() const { return status_; }

  // Sends SIGKILL to the child and to its group, unless the child has already been reaped
  // (then nothing is sent). Fails only when the child itself cannot be signalled.
  std::expected<void, std::error_code> kill();
  // Stops the child whole: sends SIGTERM to it and to its group, so that a child that runs
  // children of its own in groups of their own passes it on to them (as `zarvek` does, and as
  // a terminal's Ctrl-C would reach them) before it ends; what has not ended within `grace` is
  // killed with SIGKILL. Then reaps it as `wait` does. Nothing is sent to a reaped child.
  std::expected<int, std::error_code> stop(std::chrono::milliseconds grace = kChildStopGrace);
  // Blocks until the child ends, stops what is left of its group and reaps it; the known
  // status at once when it was reaped.
  std::expected<int, std::error_code> wait();
  // When the child has ended: stops what is left of its group and reaps it; none while it
  // still runs. Does not block.
  std::expected<std::optional<int>, std::error_code> try_wait();
  // Whether the child has ended, without reaping it: its group can still be addressed.
  std::expected<bool, std::error_code> has_ended();

 private:
  void kill_and_reap() noexcept;
  // The child has ended: stops its group and reaps it.
  std::expected<int, std::error_code> reap_ended();

  pid_t pid_ = -1;
  std::optional<int> status_;
  std::optional<FileDescriptor> stdin_;
  std::optional<FileDescriptor> stdout_;
  std::optional<FileDescriptor> stderr_;
  SignalledGroup group_;
};

}  // namespace platform

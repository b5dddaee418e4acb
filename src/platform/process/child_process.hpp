// Child processes: starting a program from its argument words (no shell) with piped standard
// input and output, in a process group of its own, under a keeper of its own; polling, waiting
// for, and killing it with what it started; the owned pipe ends and the interrupt-safe reads
// and writes on them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/file_descriptor.hpp"
#include "platform/process/child_keeper.hpp"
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
  // The loan of the scratch folder the child runs in (platform/io/scratch_folder.hpp), borrowed
  // until `spawn` returns: the child's keeper holds it until the child and everything it started
  // have ended, so that the folder is handed over only then, however this process ends. None:
  // nothing waits for the child's end.
  const FileDescriptor* loan = nullptr;
};

// How long the pipes of a child that has ended are still read: what it wrote before it ended
// is there at once, but something it started may hold them open without end.
inline constexpr std::chrono::milliseconds kChildPipeGrace{1000};

// How long a child that is stopped (`ChildProcess::stop`) has to end before it is killed.
inline constexpr std::chrono::milliseconds kChildStopGrace{1000};
// A child `zarvek` that is stopped ends its own children's groups within its grace, before
// its parent's grace is over and it would be killed with them still running.
static_assert(kGroupEndingGrace + kKeeperKillingTime < kChildStopGrace);

// How long a keeper told to end its child has, beyond the grace it was given, before it is
// killed itself: its own limit for the killing, and a margin. And how long a keeper so killed
// then has to end before it is left unreaped (only a wait that the system does not interrupt,
// on a hung file system say, would keep it).
inline constexpr std::chrono::milliseconds kKeeperEndingLimit = kKeeperKillingLimit + std::chrono::milliseconds(1000);
inline constexpr std::chrono::milliseconds kKilledKeeperLimit{1000};
// How long a keeper has to report that its child started (or could not start): it executes the
// program anew and starts the child at once, so only a stopped or starved keeper takes longer
// (or one whose `exec` hangs on a file system that does not answer). Then it is told to kill
// what it may hold and, failing that, killed itself, within the bounds below.
inline constexpr std::chrono::milliseconds kKeeperStartLimit{30000};

// A started child program and the keeper that owns it (see child_keeper.hpp).
//
// Ownership: the handle owns one keeper, a child of this process forked for this child program
// alone (which leads a process group of its own and runs as a small keeper, keeper_start.hpp),
// and the write end of that keeper's lifeline. The keeper owns the program and
// everything the program starts: it is their subreaper, reaps them as they end, and kills all
// of them when the program ends, when it is told to (`kill`, `stop`, an ending signal of this
// process), or when its lifeline closes (this handle dropped without a word, or this process
// ended by any means). This process is no subreaper and never signals or reaps anything but
// its own keepers, each of them only before it is reaped here, so no signal of ours can reach
// a process that is not ours.
//
// Invariants: pipes are created close-on-exec, so no other child, and no keeper, ever holds
// them (a keeper closes every descriptor it does not need at its start); the program starts
// in the folder given, with every signal at its default disposition and none blocked, as the
// leader of a new process group. The keeper reports the program's end at once, and holds what
// the program left (its group among them) until the handle reaps it (`wait`, `try_wait`), so
// that what the program wrote can be read first; the keeper has ended, and with it everything
// of its tree, when `wait` or `try_wait` returns a status, which is the program's own (but for
// what the keeper gave up at its limit, see child_keeper.hpp). Once told to end its child, a
// keeper is waited for `kKeeperEndingLimit` beyond the grace at the most: one that has not ended
// by then is killed with SIGKILL (what it held then goes to init) and the status is SIGKILL's
// unless the keeper reported the program's own. Until it is reaped, the keeper
// is registered for the handler of the ending signals (`HandleEndingSignals`), which tells it the signal (so the
// program's group gets it as a terminal would send it) and gives it `kGroupEndingGrace`. A handle dropped while its
// child runs kills it and waits for the keeper.
//
// Thread safety: one handle is used by one thread at a time (it may move between threads);
// handles on different threads do not interact. Starting a child forks this process, which
// may have other threads: the keeper prepares nothing after the fork but makes system calls.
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
  // `interrupted`), and with a `KeeperStartError` when the
  // keeper ends, or tells nothing within `kKeeperStartLimit`, before it tells whether the
  // program started (`Unreported` compares equal to `timed_out`). Every wait of a start is
  // bounded, and an ending signal that arrives meanwhile is handled at once (the signals are
  // blocked only while the keeper is forked and registered): the handler tells the keeper too.
  static std::expected<ChildProcess, std::error_code> spawn(const ChildCommand& command);

  bool valid() const { return keeper_ > 0; }
  // The program's process id (it leads its group), and its keeper's: the one child of this
  // process that the handle stands for.
  pid_t id() const { return program_; }
  pid_t keeper_id() const { return keeper_; }

  // The pipe ends of this side; each can be taken once.
  std::optional<FileDescriptor> take_stdin();
  std::optional<FileDescriptor> take_stdout();
  std::optional<FileDescriptor> take_stderr();

  // The program's wait status (as `waitpid` gives it) once the keeper has been reaped.
  std::optional<int> exit_status() const { return status_; }

  // Has the keeper kill the program, its group and all it holds with SIGKILL at once; nothing
  // is sent once the child has been reaped, or when its keeper has ended.
  std::expected<void, std::error_code> kill();
  // Stops the child whole: its keeper sends SIGTERM to the program and its group, so that a
  // program that runs children of its own in groups of their own passes it on to them (as
  // `zarvek` does, and as a terminal's Ctrl-C would reach them) before it ends; what has not
  // ended within `grace` is killed with SIGKILL. Then reaps it as `wait` does.
  std::expected<int, std::error_code> stop(std::chrono::milliseconds grace = kChildStopGrace);
  // Blocks until the child ends, has its keeper end all it left, and reaps the keeper; the
  // known status at once when it was reaped.
  std::expected<int, std::error_code> wait();
  // When the child has ended: as `wait`; none while it still runs. Does not block.
  std::expected<std::optional<int>, std::error_code> try_wait();
  // Whether the child has ended, without ending what it left or reaping the keeper.
  std::expected<bool, std::error_code> has_ended();

 private:
  void kill_and_reap() noexcept;
  // The keeper's first report, waited for `kKeeperStartLimit` at the most: the program's id
  // once it started.
  std::expected<pid_t, std::error_code> start_report();
  std::expected<void, std::error_code> tell(int signal, std::chrono::milliseconds grace);
  enum class NextReport { Read, End, Late };
  // Reads the keeper's next report into `report`: `End` once its reports are over (it has
  // ended, and what it wrote before has been read, whoever else holds the pipe), `Late` when
  // `due` passes first (none: no limit).
  NextReport next_report(KeeperReport& report, std::optional<std::chrono::steady_clock::time_point> due);
  // Reads what the keeper reports until its reports end (it has ended), or, when
  // `child_end_is_enough`, until it has reported the child's end; waits for them until `due`
  // (none: without a limit).
  void read_reports(bool child_end_is_enough, std::optional<std::chrono::steady_clock::time_point> due);
  // The child has ended: has the keeper end what it left, withdraws the keeper from the signal
  // handler and reaps it.
  std::expected<int, std::error_code> reap_ended();
  void take_from(ChildProcess& other) noexcept;

  pid_t keeper_ = -1;
  pid_t program_ = -1;
  std::optional<int> status_;
  std::optional<int> ended_;   // the child's status as its keeper reported it
  bool reports_done_ = false;  // the keeper's reports have ended (it was killed, or is gone)
  // once the keeper was told to end its child: when it must have ended
  std::optional<std::chrono::steady_clock::time_point> keeper_due_;
  FileDescriptor lifeline_;                     // write end; the keeper reads words from it
  FileDescriptor reports_;                      // read end; the keeper reports the start and the end on it
  std::ptrdiff_t slot_ = -1;                    // where the signal handler finds the keeper; -1: nowhere
  std::optional<HandleEndingSignals> signals_;  // the handler installed while the keeper runs
  std::optional<FileDescriptor> stdin_;
  std::optional<FileDescriptor> stdout_;
  std::optional<FileDescriptor> stderr_;
};

// For the handler of the ending signals, with system calls alone: tells every registered keeper
// to pass `signal` on and to kill what is left after `kGroupEndingGrace`.
void tell_keepers_of_ending(int signal) noexcept;
// Whether a registered keeper has not ended yet.
bool a_keeper_runs() noexcept;

// The keepers of scratch folders (platform/io/scratch_folder.hpp), each with this process's end
// of its folder's loan, registered while their folder is held, withdrawn before that end is
// closed or the keeper reaped: -1 where there is no slot left (that keeper then hands its folder
// over once this process has ended).
std::ptrdiff_t register_folder_keeper(int loan, pid_t keeper);
void withdraw_folder_keeper(std::ptrdiff_t slot);
// For the handler of the ending signals, with system calls alone, once no keeper of a child is
// left: ends each registered loan for its keeper, which then hands its folder over.
void let_folder_keepers_hand_over() noexcept;
// Whether a registered keeper of a scratch folder has not ended yet.
bool a_folder_keeper_runs() noexcept;

}  // namespace platform

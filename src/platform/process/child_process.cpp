// Starting child programs under keepers, telling the keepers to end them, waiting for and
// reaping the keepers; the slots where the handler of the ending signals finds the keepers;
// the interrupt-safe pipe reads and writes.
#include "platform/process/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>

#include "platform/process/child_keeper.hpp"
#include "platform/process/keeper_start.hpp"
#include "platform/process/spawn_setup.hpp"
#include "platform/process/start_error.hpp"

extern char** environ;

namespace platform {

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

std::expected<FileDescriptor, std::error_code> above_standard_streams(FileDescriptor fd) {
  if (fd.get() > 2) return fd;
  const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3);
  if (moved < 0) return std::unexpected(last_error());
  return FileDescriptor(moved);
}


// Takes the two descriptors just made, read end first, and moves each above the standard
// streams, so that neither can be mistaken for a child's stdin, stdout or stderr.
std::expected<PipeEnds, std::error_code> ends_above_standard_streams(const int (&fds)[2]) {
  FileDescriptor read(fds[0]);
  FileDescriptor write(fds[1]);
  auto read_moved = above_standard_streams(std::move(read));
  if (!read_moved) return std::unexpected(read_moved.error());
  auto write_moved = above_standard_streams(std::move(write));
  if (!write_moved) return std::unexpected(write_moved.error());
  return PipeEnds{std::move(*read_moved), std::move(*write_moved)};
}

// A lifeline: a connected pair of sockets, so that a word sent to a keeper that has ended is an
// error (MSG_NOSIGNAL) and not a SIGPIPE; this side's end (`write`) never blocks, as the handler
// of an ending signal sends on it. Both ends close-on-exec and above the standard streams.
std::expected<PipeEnds, std::error_code> make_lifeline() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return std::unexpected(last_error());
  auto ends = ends_above_standard_streams(fds);
  if (ends && ::fcntl(ends->write.get(), F_SETFL, O_NONBLOCK) != 0) return std::unexpected(last_error());
  return ends;
}

// Sends one word on a lifeline; false with errno set when it was not sent whole.
bool send_word(int lifeline, const KeeperWord& word) {
  return ::send(lifeline, &word, sizeof word, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof word);
}

// Where the handler of the ending signals finds the keepers: the write end of each lifeline and
// the keeper's id; a free slot's lifeline is -1. A handle withdraws its keeper before it closes
// the lifeline or reaps the keeper, and waits while the handler writes, so the handler never
// writes to a descriptor that has been closed, nor looks at an id that has been reaped.
struct KeeperSlot {
  std::atomic<int> lifeline{-1};
  std::atomic<pid_t> keeper{0};
};
using KeeperSlots = std::array<KeeperSlot, kSignalledKeepers>;
KeeperSlots keeper_slots{};
// The same for the keepers of scratch folders, with this process's end of each folder's loan.
KeeperSlots folder_keeper_slots{};
std::atomic<int> handler_writing{0};

std::ptrdiff_t take_slot(KeeperSlots& slots, int line, pid_t keeper) {
  for (std::size_t i = 0; i < slots.size(); ++i) {
    int free = -1;
    if (slots[i].lifeline.compare_exchange_strong(free, line)) {
      slots[i].keeper.store(keeper);
      return static_cast<std::ptrdiff_t>(i);
    }
  }
  return -1;
}

void free_slot(KeeperSlots& slots, std::ptrdiff_t slot) {
  if (slot < 0) return;
  KeeperSlot& held = slots[static_cast<std::size_t>(slot)];
  held.keeper.store(0);
  held.lifeline.store(-1);
  while (handler_writing.load() > 0) ::sched_yield();
}

std::ptrdiff_t register_keeper(int lifeline, pid_t keeper) { return take_slot(keeper_slots, lifeline, keeper); }

void withdraw_keeper(std::ptrdiff_t slot) { free_slot(keeper_slots, slot); }

// Whether a keeper of `slots` has not ended yet.
bool one_runs(const KeeperSlots& slots) noexcept {
  for (const KeeperSlot& slot : slots) {
    const pid_t keeper = slot.keeper.load();
    if (keeper <= 0) continue;
    siginfo_t info{};
    // an id reaped meanwhile is no child of ours any more: waitid then fails
    if (::waitid(P_PID, static_cast<id_t>(keeper), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0) {
      return true;
    }
  }
  return false;
}

// How often a wait for a keeper's reports looks whether the keeper has ended.
constexpr int kKeeperLookMs = 100;

// Whether `keeper`, a child of this process, has ended and is not reaped yet.
bool has_exited(pid_t keeper) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(keeper), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == keeper;
}

}  // namespace

void tell_keepers_of_ending(int signal) noexcept {
  handler_writing.fetch_add(1);
  const KeeperWord word{signal, static_cast<std::int32_t>(kGroupEndingGrace.count())};
  for (const KeeperSlot& slot : keeper_slots) {
    const int lifeline = slot.lifeline.load();
    if (lifeline >= 0) (void)send_word(lifeline, word);
  }
  handler_writing.fetch_sub(1);
}

bool a_keeper_runs() noexcept { return one_runs(keeper_slots); }

std::ptrdiff_t register_folder_keeper(int loan, pid_t keeper) { return take_slot(folder_keeper_slots, loan, keeper); }

void withdraw_folder_keeper(std::ptrdiff_t slot) { free_slot(folder_keeper_slots, slot); }

void let_folder_keepers_hand_over() noexcept {
  handler_writing.fetch_add(1);
  for (const KeeperSlot& slot : folder_keeper_slots) {
    const int loan = slot.lifeline.load();
    // the end of the line for the keeper, whoever else holds this end: no keeper of a child does
    if (loan >= 0) (void)::shutdown(loan, SHUT_WR);
  }
  handler_writing.fetch_sub(1);
}

bool a_folder_keeper_runs() noexcept { return one_runs(folder_keeper_slots); }

std::expected<PipeEnds, std::error_code> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(last_error());
  return ends_above_standard_streams(fds);
}

std::expected<std::size_t, std::error_code> read_some(const FileDescriptor& fd, std::span<char> buffer) {
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return std::unexpected(last_error());
  }
}

std::expected<void, std::error_code> write_all(const FileDescriptor& fd, std::string_view bytes) {
  return write_all(fd.get(), bytes);
}

std::expected<void, std::error_code> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (n == 0) return std::unexpected(std::make_error_code(std::errc::io_error));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

void ignore_sigpipe() { std::signal(SIGPIPE, SIG_IGN); }

void block_sigpipe_in_this_thread() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void ChildProcess::take_from(ChildProcess& other) noexcept {
  keeper_ = std::exchange(other.keeper_, -1);
  program_ = std::exchange(other.program_, -1);
  status_ = std::exchange(other.status_, std::nullopt);
  ended_ = std::exchange(other.ended_, std::nullopt);
  reports_done_ = std::exchange(other.reports_done_, false);
  keeper_due_ = std::exchange(other.keeper_due_, std::nullopt);
  lifeline_ = std::move(other.lifeline_);
  reports_ = std::move(other.reports_);
  slot_ = std::exchange(other.slot_, -1);
  signals_ = std::exchange(other.signals_, std::nullopt);
  stdin_ = std::exchange(other.stdin_, std::nullopt);
  stdout_ = std::exchange(other.stdout_, std::nullopt);
  stderr_ = std::exchange(other.stderr_, std::nullopt);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept { take_from(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    kill_and_reap();
    take_from(other);
  }
  return *this;
}

ChildProcess::~ChildProcess() { kill_and_reap(); }

void ChildProcess::kill_and_reap() noexcept {
  stdin_.reset();
  stdout_.reset();
  stderr_.reset();
  if (valid() && !status_) {
    (void)kill();
    (void)wait();
  }
  withdraw_keeper(std::exchange(slot_, -1));
  signals_.reset();
  lifeline_.reset();
  reports_.reset();
  keeper_ = -1;
  program_ = -1;
}

std::expected<ChildProcess, std::error_code> ChildProcess::spawn(const ChildCommand& command) {
  if (command.words.empty()) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  KeeperPlan plan;
  if (command.working_folder != nullptr) {
    if (!command.working_folder->valid()) return std::unexpected(std::make_error_code(std::errc::bad_file_descriptor));
    plan.layout.folder = command.working_folder->get();
  }
  if (command.loan != nullptr) {
    if (!command.loan->valid()) return std::unexpected(std::make_error_code(std::errc::bad_file_descriptor));
    plan.loan = command.loan->get();
  }

  // The child's ends are duplicated onto its standard streams; ours stay close-on-exec.
  std::optional<PipeEnds> input;
  std::optional<PipeEnds> output;
  std::optional<PipeEnds> errors;
  const auto add_pipe = [&](std::optional<PipeEnds>& ends, bool child_reads, int& child_end) -> std::error_code {
    auto pipe = make_pipe();
    if (!pipe) return pipe.error();
    ends = std::move(*pipe);
    child_end = child_reads ? ends->read.get() : ends->write.get();
    return {};
  };
  if (command.pipe_stdin) {
    if (auto error = add_pipe(input, true, plan.layout.input)) return std::unexpected(error);
  }
  if (command.pipe_stdout) {
    if (auto error = add_pipe(output, false, plan.layout.output)) return std::unexpected(error);
  }
  if (command.pipe_stderr) {
    if (auto error = add_pipe(errors, false, plan.layout.errors)) return std::unexpected(error);
  }
  SpawnSetup setup;
  if (auto error = setup.prepare(plan.layout)) return std::unexpected(error);

  std::vector<char*> argv;
  argv.reserve(command.words.size() + 1);
  for (const auto& word : command.words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  auto lifeline = make_lifeline();
  if (!lifeline) return std::unexpected(lifeline.error());
  auto reports = make_pipe();
  if (!reports) return std::unexpected(reports.error());
  // Every read of the reports waits in poll, within its bound: a keeper that holds the write end
  // and tells nothing (stopped, or hung in `exec`) never holds a read.
  if (::fcntl(reports->read.get(), F_SETFL, O_NONBLOCK) != 0) return std::unexpected(last_error());
  plan.lifeline = lifeline->read.get();
  plan.report = reports->write.get();
  plan.program = argv[0];
  plan.argv = argv.data();
  plan.envp = environ;
  plan.spawn = &setup;
  const KeeperLaunch launch(plan, argv);

  HandleEndingSignals signals;
  ChildProcess child;
  {
    // The ending signals wait while the keeper is forked and registered, so that the handler
    // finds every keeper there is; once it is registered, a signal is handled at once and
    // tells it too, however long its start takes.
    const StartWindow start;
    if (start.refused()) return std::unexpected(std::make_error_code(std::errc::interrupted));
    const pid_t keeper = ::fork();
    if (keeper == 0) launch.run(plan);
    if (keeper < 0) return std::unexpected(last_error());
    // The keeper makes its group too; made here as well, no signal to our group reaches it even
    // before it runs. Once it has executed the program again this fails, and need not be done.
    (void)::setpgid(keeper, keeper);
    child.keeper_ = keeper;
    child.lifeline_ = std::move(lifeline->write);
    child.reports_ = std::move(reports->read);
    child.slot_ = register_keeper(child.lifeline_.get(), keeper);
    child.signals_ = std::move(signals);
  }
  lifeline->read.reset();
  reports->write.reset();

  const auto started = child.start_report();
  // `child` is dropped on a failure: a keeper that reported nothing is told to kill what it may
  // hold and, failing that, killed itself, both within their bounds; it is reaped
  if (!started) return std::unexpected(started.error());
  child.program_ = *started;
  if (input) child.stdin_ = std::move(input->write);
  if (output) child.stdout_ = std::move(output->read);
  if (errors) child.stderr_ = std::move(errors->read);
  return child;
}

std::expected<pid_t, std::error_code> ChildProcess::start_report() {
  KeeperReport started;
  switch (next_report(started, std::chrono::steady_clock::now() + kKeeperStartLimit)) {
    case NextReport::Late: return std::unexpected(make_error_code(KeeperStartError::Unreported));
    case NextReport::End: return std::unexpected(make_error_code(KeeperStartError::EndedUnreported));
    case NextReport::Read: break;
  }
  if (started.kind == KeeperReport::Started) return started.value;
  if (started.kind == KeeperReport::NotStarted) {
    return std::unexpected(std::error_code(started.value, std::system_category()));
  }
  return std::unexpected(make_error_code(KeeperStartError::EndedUnreported));
}

std::optional<FileDescriptor> ChildProcess::take_stdin() { return std::exchange(stdin_, std::nullopt); }
std::optional<FileDescriptor> ChildProcess::take_stdout() { return std::exchange(stdout_, std::nullopt); }
std::optional<FileDescriptor> ChildProcess::take_stderr() { return std::exchange(stderr_, std::nullopt); }

std::expected<void, std::error_code> ChildProcess::tell(int signal, std::chrono::milliseconds grace) {
  if (status_) return {};
  if (!valid()) return std::unexpected(std::make_error_code(std::errc::no_such_process));
  const KeeperWord word{signal, static_cast<std::int32_t>(grace.count())};
  for (;;) {
    if (send_word(lifeline_.get(), word)) break;
    if (errno == EINTR) continue;
    // a keeper that has ended reads no more: what it held has ended already
    if (errno == EPIPE || errno == ECONNRESET) break;
    return std::unexpected(last_error());
  }
  const auto due = std::chrono::steady_clock::now() + grace + kKeeperEndingLimit;
  if (!keeper_due_ || due < *keeper_due_) keeper_due_ = due;
  return {};
}

std::expected<void, std::error_code> ChildProcess::kill() { return tell(SIGKILL, std::chrono::milliseconds(0)); }

std::expected<int, std::error_code> ChildProcess::stop(std::chrono::milliseconds grace) {
  if (status_) return *status_;
  if (auto told = tell(SIGTERM, grace); !told) return std::unexpected(told.error());
  return wait();
}

ChildProcess::NextReport ChildProcess::next_report(KeeperReport& report,
                                                   std::optional<std::chrono::steady_clock::time_point> due) {
  for (bool keeper_ended = false;;) {
    const ssize_t got = ::read(reports_.get(), &report, sizeof report);
    if (got == static_cast<ssize_t>(sizeof report)) return NextReport::Read;
    if (got < 0 && errno == EINTR) continue;
    // the end of the pipe: the keeper has ended (or was killed before it told)
    if (got >= 0 || errno != EAGAIN) return NextReport::End;
    // Nothing to read now. A keeper may have ended while another process still holds the write
    // end (the child it was starting when it was killed, say): once it is seen to have ended,
    // what it wrote before is read, and its reports are over.
    if (keeper_ended) return NextReport::End;
    keeper_ended = has_exited(keeper_);
    if (keeper_ended) continue;
    int timeout = kKeeperLookMs;
    if (due) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now());
      if (left.count() <= 0) return NextReport::Late;
      timeout = static_cast<int>(std::min<std::int64_t>(left.count(), kKeeperLookMs));
    }
    pollfd polled{reports_.get(), POLLIN, 0};
    if (::poll(&polled, 1, timeout) < 0 && errno != EINTR) return NextReport::Late;
  }
}

void ChildProcess::read_reports(bool child_end_is_enough, std::optional<std::chrono::steady_clock::time_point> due) {
  while (!reports_done_ && !(child_end_is_enough && ended_)) {
    KeeperReport report;
    const NextReport next = next_report(report, due);
    if (next == NextReport::Late) return;
    if (next == NextReport::End) {
      reports_done_ = true;
      return;
    }
    if (report.kind == KeeperReport::Ended) ended_ = report.value;
  }
}

std::expected<int, std::error_code> ChildProcess::reap_ended() {
  // Now that the child's output has been read, its keeper ends what it left.
  if (auto told = tell(SIGKILL, std::chrono::milliseconds(0)); !told) return std::unexpected(told.error());
  withdraw_keeper(std::exchange(slot_, -1));
  // Its reports end when it has ended; a keeper that has not ended in time (stopped, say) is
  // killed: it is our child, not reaped yet.
  read_reports(false, keeper_due_);
  if (!reports_done_) {
    (void)::kill(keeper_, SIGKILL);
    read_reports(false, std::chrono::steady_clock::now() + kKilledKeeperLimit);
  }
  // A keeper whose reports have ended is ending, and is reaped at once; one that not even
  // SIGKILL has ended in time (in a wait the system does not interrupt) is left unreaped, as
  // killed.
  int status = SIGKILL;
  for (int flags = reports_done_ ? 0 : WNOHANG;;) {
    const pid_t reaped = ::waitpid(keeper_, &status, flags);
    if (reaped == keeper_) break;
    if (reaped == 0) {
      status = SIGKILL;
      break;
    }
    if (errno != EINTR) return std::unexpected(last_error());
  }
  // a keeper killed before it could report: its own end is all there is to tell
  status_ = ended_ ? *ended_ : status;
  return *status_;
}

std::expected<int, std::error_code> ChildProcess::wait() {
  if (status_) return *status_;
  if (!valid()) return std::unexpected(std::make_error_code(std::errc::no_child_process));
  read_reports(true, keeper_due_);
  return reap_ended();
}

std::expected<bool, std::error_code> ChildProcess::has_ended() {
  if (status_) return true;
  if (!valid()) return std::unexpected(std::make_error_code(std::errc::no_child_process));
  read_reports(true, std::chrono::steady_clock::now());
  return ended_.has_value() || reports_done_;
}

std::expected<std::optional<int>, std::error_code> ChildProcess::try_wait() {
  if (status_) return status_;
  auto ended = has_ended();
  if (!ended) return std::unexpected(ended.error());
  if (!*ended) return std::optional<int>();
  auto status = reap_ended();
  if (!status) return std::unexpected(status.error());
  return std::optional<int>(*status);
}

}  // namespace platform

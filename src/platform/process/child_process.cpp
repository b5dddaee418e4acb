// Starting, polling, waiting for and killing child processes and their groups with
// posix_spawn, and the interrupt-safe pipe reads and writes.
#include "platform/process/child_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

#include "platform/process/adopted_children.hpp"

extern char** environ;

namespace platform {

namespace {

std::error_code last_error() { return {errno, std::system_category()}; }

// posix_spawn's helpers report errors as return values.
std::error_code spawn_error(int code) { return {code, std::system_category()}; }

// The file actions and attributes of one spawn, destroyed on every path out.
class SpawnSetup {
 public:
  SpawnSetup() {
    actions_ok_ = posix_spawn_file_actions_init(&actions_) == 0;
    attributes_ok_ = posix_spawnattr_init(&attributes_) == 0;
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    if (actions_ok_) posix_spawn_file_actions_destroy(&actions_);
    if (attributes_ok_) posix_spawnattr_destroy(&attributes_);
  }
  bool ok() const { return actions_ok_ && attributes_ok_; }
  posix_spawn_file_actions_t* actions() { return &actions_; }
  posix_spawnattr_t* attributes() { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attributes_{};
  bool actions_ok_ = false;
  bool attributes_ok_ = false;
};

std::expected<FileDescriptor, std::error_code> above_standard_streams(FileDescriptor fd) {
  if (fd.get() > 2) return fd;
  const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3);
  if (moved < 0) return std::unexpected(last_error());
  return FileDescriptor(moved);
}


// Every signal back to its default disposition and none blocked in the child: an ignored
// SIGPIPE, say, would otherwise be inherited across exec. The child leads a new process group.
std::error_code set_attributes(posix_spawnattr_t* attributes) {
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  if (int rc = posix_spawnattr_setsigdefault(attributes, &all)) return spawn_error(rc);
  if (int rc = posix_spawnattr_setsigmask(attributes, &none)) return spawn_error(rc);
  if (int rc = posix_spawnattr_setpgroup(attributes, 0)) return spawn_error(rc);
  if (int rc = posix_spawnattr_setflags(attributes,
                                        POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP)) {
    return spawn_error(rc);
  }
  return {};
}

}  // namespace

std::expected<PipeEnds, std::error_code> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(last_error());
  FileDescriptor read(fds[0]);
  FileDescriptor write(fds[1]);
  auto read_moved = above_standard_streams(std::move(read));
  if (!read_moved) return std::unexpected(read_moved.error());
  auto write_moved = above_standard_streams(std::move(write));
  if (!write_moved) return std::unexpected(write_moved.error());
  return PipeEnds{std::move(*read_moved), std::move(*write_moved)};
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

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      status_(std::exchange(other.status_, std::nullopt)),
      stdin_(std::exchange(other.stdin_, std::nullopt)),
      stdout_(std::exchange(other.stdout_, std::nullopt)),
      stderr_(std::exchange(other.stderr_, std::nullopt)),
      group_(std::move(other.group_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    kill_and_reap();
    pid_ = std::exchange(other.pid_, -1);
    status_ = std::exchange(other.status_, std::nullopt);
    stdin_ = std::exchange(other.stdin_, std::nullopt);
    stdout_ = std::exchange(other.stdout_, std::nullopt);
    stderr_ = std::exchange(other.stderr_, std::nullopt);
    group_ = std::move(other.group_);
  }
  return *this;
}

ChildProcess::~ChildProcess() { kill_and_reap(); }

void ChildProcess::kill_and_reap() noexcept {
  stdin_.reset();
  stdout_.reset();
  stderr_.reset();
  if (valid() && !status_ && kill()) (void)wait();
  pid_ = -1;
}

std::expected<ChildProcess, std::error_code> ChildProcess::spawn(const ChildCommand& command) {
  if (command.words.empty()) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
  SpawnSetup setup;
  if (!setup.ok()) return std::unexpected(std::make_error_code(std::errc::not_enough_memory));
  if (auto error = set_attributes(setup.attributes())) return std::unexpected(error);

  // The folder first: opened while a standard stream of ours was closed, its descriptor may be
  // one of those that the pipes are duplicated onto next.
  if (command.working_folder != nullptr) {
    if (int rc = posix_spawn_file_actions_addfchdir_np(setup.actions(), command.working_folder->get())) {
      return std::unexpected(spawn_error(rc));
    }
  }

  // The child's ends are duplicated onto its standard streams; ours stay close-on-exec.
  std::optional<PipeEnds> input;
  std::optional<PipeEnds> output;
  std::optional<PipeEnds> errors;
  const auto add_pipe = [&](std::optional<PipeEnds>& ends, bool child_reads, int stream) -> std::error_code {
    auto pipe = make_pipe();
    if (!pipe) return pipe.error();
    ends = std::move(*pipe);
    const int child_end = child_reads ? ends->read.get() : ends->write.get();
    if (int rc = posix_spawn_file_actions_adddup2(setup.actions(), child_end, stream)) return spawn_error(rc);
    return {};
  };
  if (command.pipe_stdin) {
    if (auto error = add_pipe(input, true, STDIN_FILENO)) return std::unexpected(error);
  }
  if (command.pipe_stdout) {
    if (auto error = add_pipe(output, false, STDOUT_FILENO)) return std::unexpected(error);
  }
  if (command.pipe_stderr) {
    if (auto error = add_pipe(errors, false, STDERR_FILENO)) return std::unexpected(error);
  }

  std::vector<char*> argv;
  argv.reserve(command.words.size() + 1);
  for (const auto& word : command.words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  ChildStart start;
  if (start.refused()) return std::unexpected(std::make_error_code(std::errc::interrupted));
  if (int rc = posix_spawnp(&pid, argv[0], setup.actions(), setup.attributes(), argv.data(), environ)) {
    return std::unexpected(spawn_error(rc));
  }
  start.started(pid);
  ChildProcess child;
  child.pid_ = pid;
  child.group_ = SignalledGroup(pid);
  if (input) child.stdin_ = std::move(input->write);
  if (output) child.stdout_ = std::move(output->read);
  if (errors) child.stderr_ = std::move(errors->read);
  return child;
}

std::optional<FileDescriptor> ChildProcess::take_stdin() { return std::exchange(stdin_, std::nullopt); }
std::optional<FileDescriptor> ChildProcess::take_stdout() { return std::exchange(stdout_, std::nullopt); }
std::optional<FileDescriptor> ChildProcess::take_stderr() { return std::exchange(stderr_, std::nullopt); }

std::expected<void, std::error_code> ChildProcess::kill() {
  if (status_) return {};
  if (!valid()) return std::unexpected(std::make_error_code(std::errc::no_such_process));
  // The group may be gone (nothing left in it but the child, which may have left it).
  (void)::kill(-pid_, SIGKILL);
  if (::kill(pid_, SIGKILL) != 0) return std::unexpected(last_error());
  return {};
}

std::expected<int, std::error_code> ChildProcess::stop(std::chrono::milliseconds grace) {
  if (status_) return *status_;
  if (!valid()) return std::unexpected(std::make_error_code(std::errc::no_such_process));
  (void)::kill(-pid_, SIGTERM);
  (void)::kill(pid_, SIGTERM);
  const auto until = std::chrono::steady_clock::now() + grace;
  for (;;) {
    auto ended = has_ended();
    if (!ended) return std::unexpected(ended.error());
    if (*ended) break;
    if (std::chrono::steady_clock::now() >= until) {
      if (auto killed = kill(); !killed) return std::unexpected(killed.error());
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return wait();
}

std::expected<int, std::error_code> ChildProcess::reap_ended() {
  // The child is ended but not reaped, so its id still names its group and no other.
  group_.reset();
  (void)::kill(-pid_, SIGKILL);
  int status = 0;
  for (;;) {
    const pid_t reaped = ::waitpid(pid_, &status, 0);
    if (reaped == pid_) break;
    if (reaped < 0 && errno != EINTR) return std::unexpected(last_error());
  }
  status_ = status;
  child_reaped(pid_);
  return status;
}

std::expected<int, std::error_code> ChildProcess::wait() {
  if (status_) return *status_;
  if (!valid()) return std::unexpected(std::make_error_code(std::errc::no_child_process));
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return std::unexpected(last_error());
  }
  return reap_ended();
}

std::expected<bool, std::error_code> ChildProcess::has_ended() {
  if (status_) return true;
  if (!valid()) return std::unexpected(std::make_error_code(std::errc::no_child_process));
  for (;;) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0) return info.si_pid == pid_;
    if (errno != EINTR) return std::unexpected(last_error());
  }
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

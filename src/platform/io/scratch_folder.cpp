// A scratch folder's life: made private by its keeper, lent, and handed over by the keeper once
// nobody holds its loan.
#include "platform/io/scratch_folder.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "platform/io/folder_at.hpp"
#include "platform/ownership.hpp"
#include "platform/process/child_keeper.hpp"
#include "platform/process/child_process.hpp"
#include "platform/process/ending_signals.hpp"
#include "platform/process/start_error.hpp"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

std::error_code last_error() { return {errno, std::system_category()}; }

// Makes the folder `name` of `holder` private to this process's user: whatever `holder` gives
// its group (its write bits, a default ACL, whose mask this sets) and whatever the umask, only
// the owner's bits, and set-group-id where it came with it, so that what is made in it keeps the
// group of the tree. The descriptor, or -errno; EEXIST also when what was opened is not the
// folder made here. System calls alone.
int make_private_folder(int holder, const char* name) noexcept {
  if (::mkdirat(holder, name, S_IRWXU) != 0) return -errno;
  const int fd = open_retrying(holder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -errno;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
    ::close(fd);
    return -EEXIST;
  }
  if (::fchmod(fd, (info.st_mode & S_ISGID) | S_IRWXU) != 0) {
    const int error = errno;
    ::close(fd);
    return -error;
  }
  return fd;
}

// What the keeper tells this process once it has made the folder: 0 and the folder's
// descriptor, or the error number.
struct Made {
  std::int32_t error = 0;
};

void send_made(int line, int error, int folder) noexcept {
  Made made{error};
  iovec part{&made, sizeof made};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))]{};
  if (folder >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &folder, sizeof folder);
  }
  while (::sendmsg(line, &message, MSG_NOSIGNAL) < 0 && errno == EINTR) {
  }
}

// The keeper's life, in the process just forked: it makes the folder, tells this process, waits
// until nobody holds the other end of `line` (this process and every keeper of a program run in
// the folder), hands the tree over and exits. Never returns.
[[noreturn]] void keep_scratch_folder(int holder, const char* name, int line, const Heir& heir) noexcept {
  (void)::setpgid(0, 0);
  become_keeper(KeeperDescriptors{holder, line, -1, -1, -1, -1, -1});
  const int folder = make_private_folder(holder, name);
  send_made(line, folder < 0 ? -folder : 0, folder);
  if (folder < 0) ::_exit(0);
  // nothing of this process's output is held: a reader of it does not wait for the keeper
  for (const int fd : {holder, STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) (void)::close(fd);
  for (;;) {
    char ignored = 0;
    const ssize_t got = ::read(line, &ignored, 1);
    if (got < 0 && errno == EINTR) continue;
    // the end of the line: the last holder of the loan has let go of it
    if (got <= 0) break;
  }
  hand_over_tree(folder, heir);
  ::_exit(0);
}

// Moves `fd` above the standard streams, close-on-exec: a keeper's layout puts its child's
// streams on those numbers.
FileDescriptor above_standard_streams(int fd) {
  FileDescriptor held(fd);
  if (fd > 2) return held;
  return FileDescriptor(::fcntl(fd, F_DUPFD_CLOEXEC, 3));
}

// The keeper's word on the folder, waited for until `due`: the folder's descriptor, or why
// there is none.
std::expected<FileDescriptor, std::error_code> receive_made(int line, Clock::time_point due) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
    if (left <= 0) return std::unexpected(make_error_code(KeeperStartError::Unreported));
    pollfd polled{line, POLLIN, 0};
    const int ready = ::poll(&polled, 1, static_cast<int>(std::min<std::int64_t>(left, 1000)));
    if (ready < 0 && errno != EINTR) return std::unexpected(last_error());
    if (ready <= 0) continue;
    Made made;
    iovec part{&made, sizeof made};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))]{};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = ::recvmsg(line, &message, MSG_CMSG_CLOEXEC);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(last_error());
    FileDescriptor folder;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
        int fd = -1;
        std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
        folder = above_standard_streams(fd);
      }
    }
    if (got != static_cast<ssize_t>(sizeof made)) {
      return std::unexpected(make_error_code(KeeperStartError::EndedUnreported));
    }
    if (made.error != 0) return std::unexpected(std::error_code(made.error, std::system_category()));
    if (!folder.valid()) return std::unexpected(make_error_code(KeeperStartError::EndedUnreported));
    return folder;
  }
}

// Reaps the keeper `keeper` once it has ended, waiting `longest` at the most; whether it was.
bool reap_within(pid_t keeper, std::chrono::milliseconds longest) {
  const auto due = Clock::now() + longest;
  for (long step_us = 100;; step_us = std::min(step_us * 2, 20'000L)) {
    const pid_t reaped = ::waitpid(keeper, nullptr, WNOHANG);
    if (reaped == keeper || (reaped < 0 && errno != EINTR)) return true;
    if (Clock::now() >= due) return false;
    const timespec pause{0, step_us * 1000};
    ::nanosleep(&pause, nullptr);
  }
}

}  // namespace

std::optional<Heir> scratch_heir_of(int holder) {
  struct stat info {};
  if (::fstat(holder, &info) != 0) return std::nullopt;
  const bool shared = Ownership::of(info).shared_with_group();
  const uid_t runner = ::geteuid();
  if (runner == 0 && info.st_uid != 0) return Heir{info.st_uid, info.st_gid, shared};
  if (shared) return Heir{runner, info.st_gid, true};
  return std::nullopt;
}

std::expected<ScratchFolder, std::error_code> ScratchFolder::make(const FileDescriptor& holder, std::string_view name) {
  const std::string entry(name);
  ScratchFolder made;
  made.heir_ = scratch_heir_of(holder.get());
  if (!made.heir_) {
    const int fd = make_private_folder(holder.get(), entry.c_str());
    if (fd < 0) return std::unexpected(std::error_code(-fd, std::system_category()));
    made.fd_ = above_standard_streams(fd);
    return made;
  }
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return std::unexpected(last_error());
  FileDescriptor ours = above_standard_streams(ends[0]);
  FileDescriptor theirs = above_standard_streams(ends[1]);
  if (!ours.valid() || !theirs.valid()) return std::unexpected(last_error());
  pid_t keeper = -1;
  {
    // the ending signals wait while the keeper is forked, which sets its own before it takes any
    const StartWindow start;
    if (start.refused()) return std::unexpected(std::make_error_code(std::errc::interrupted));
    keeper = ::fork();
    if (keeper == 0) keep_scratch_folder(holder.get(), entry.c_str(), theirs.get(), *made.heir_);
    if (keeper < 0) return std::unexpected(last_error());
    // made here as well as by the keeper, so that no signal to this process's group reaches it
    // even before it runs
    (void)::setpgid(keeper, keeper);
    made.keeper_ = keeper;
    made.loan_ = std::move(ours);
    made.slot_ = register_folder_keeper(made.loan_.get(), keeper);
    made.signals_.emplace();
  }
  theirs.reset();
  auto folder = receive_made(made.loan_.get(), Clock::now() + kKeeperStartLimit);
  if (!folder) {
    // a keeper that made nothing ends at once; one that did not tell is killed, and what it may
    // have made stays as it is
    if (folder.error() == KeeperStartError::Unreported) (void)::kill(keeper, SIGKILL);
    withdraw_folder_keeper(std::exchange(made.slot_, -1));
    made.loan_.reset();
    (void)reap_within(keeper, kKilledKeeperLimit);
    made.keeper_ = -1;
    return std::unexpected(folder.error());
  }
  made.fd_ = std::move(*folder);
  return made;
}

std::expected<ScratchFolder, ScratchError> ScratchFolder::make_afresh(const FileDescriptor& holder,
                                                                      const std::filesystem::path& holder_path,
                                                                      std::string_view name, const SearchTrust& trust) {
  const std::string entry(name);
  // what is there is judged before anything of it is removed; a link or a file is replaced
  const auto there = open_kept_below(holder, holder_path, entry, trust, false);
  if (!there && there.error().passed_over != PassedOver::No) return std::unexpected(ScratchError{true, there.error()});
  if (auto removed = remove_tree_at(holder, entry); !removed) {
    return std::unexpected(ScratchError{true, PlaceError{removed.error().code, holder_path / removed.error().at,
                                                         PassedOver::No, removed.error().shut}});
  }
  auto made = make(holder, entry);
  if (!made) return std::unexpected(ScratchError{false, PlaceError{made.error(), holder_path / entry}});
  return std::move(*made);
}

ScratchFolder::ScratchFolder(ScratchFolder&& other) noexcept
    : fd_(std::move(other.fd_)),
      loan_(std::move(other.loan_)),
      keeper_(std::exchange(other.keeper_, -1)),
      slot_(std::exchange(other.slot_, -1)),
      signals_(std::exchange(other.signals_, std::nullopt)),
      heir_(other.heir_) {}

ScratchFolder& ScratchFolder::operator=(ScratchFolder&& other) noexcept {
  if (this != &other) {
    end();
    fd_ = std::move(other.fd_);
    loan_ = std::move(other.loan_);
    keeper_ = std::exchange(other.keeper_, -1);
    slot_ = std::exchange(other.slot_, -1);
    signals_ = std::exchange(other.signals_, std::nullopt);
    heir_ = other.heir_;
  }
  return *this;
}

void ScratchFolder::end() noexcept {
  fd_.reset();
  withdraw_folder_keeper(std::exchange(slot_, -1));
  loan_.reset();
  if (keeper_ > 0) (void)reap_within(keeper_, kHandOverWait);
  keeper_ = -1;
  signals_.reset();
}

}  // namespace platform

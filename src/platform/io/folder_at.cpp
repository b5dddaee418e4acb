// No-follow folder walking and file operations relative to a folder descriptor.
#include "platform/io/folder_at.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "platform/io/hand_over.hpp"
#include "platform/io/search_trust.hpp"
#include "platform/process/ending_signals.hpp"

namespace platform {

namespace {

std::error_code last_error() { return std::error_code(errno, std::system_category()); }

int open_component(int at, const std::string& name) {
  int fd;
  do {
    fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Why a component did not open. A link to a folder fails with ENOTDIR under O_DIRECTORY, which
// would call it "not a folder": it is reported as the link it is (ELOOP).
std::error_code component_error(int at, const std::string& name) {
  const std::error_code error = last_error();
  struct stat info {};
  if (error == std::errc::not_a_directory && ::fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(info.st_mode)) {
    return std::make_error_code(std::errc::too_many_symbolic_link_levels);
  }
  return error;
}

}  // namespace

std::expected<FileDescriptor, std::error_code> open_folder(const std::filesystem::path& path, FolderAccess access) {
  const std::filesystem::path& named = path.empty() ? std::filesystem::path(".") : path;
  const int flags = O_DIRECTORY | O_CLOEXEC | (access == FolderAccess::List ? O_RDONLY : O_PATH);
  int fd;
  do {
    fd = ::open(named.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(last_error());
  return FileDescriptor(fd);
}

namespace {

// Who shut this process out of `name` in `folder`, after `refused` was refused there: `name`
// itself when it was to be entered and can be looked at, else `folder` (`holder`).
std::optional<ShutOut> shut_out(int folder, const std::string& name, ShutOut::Refused refused) {
  struct stat info {};
  if (refused == ShutOut::Refused::Entering && ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return ShutOut{Ownership::of(info), refused, false};
  }
  if (::fstat(folder, &info) != 0) return std::nullopt;
  return ShutOut{Ownership::of(info), refused, true};
}

FolderBelowError failed_below(int folder, const std::string& name, bool making, std::size_t opened) {
  const std::error_code error = making ? last_error() : component_error(folder, name);
  FolderBelowError failed{error, opened, std::nullopt};
  if (error == std::errc::permission_denied) {
    failed.shut = shut_out(folder, name, making ? ShutOut::Refused::Making : ShutOut::Refused::Entering);
  }
  return failed;
}

}  // namespace

void settle_made_folder(const FileDescriptor& holder, const FileDescriptor& made) {
  struct stat held {};
  struct stat info {};
  if (::fstat(holder.get(), &held) == 0 && Ownership::of(held).shared_with_group() && ::fstat(made.get(), &info) == 0) {
    constexpr mode_t kGroupBits = S_IRWXG;
    (void)::fchmod(made.get(), (info.st_mode & 07777 & ~kGroupBits) | (held.st_mode & kGroupBits));
  }
  hand_over_made(holder.get(), made.get());
}

std::expected<OpenedFolder, FolderBelowError> open_folder_below(const FileDescriptor& base,
                                                                const std::filesystem::path& relative, bool create,
                                                                mode_t made_mode) {
  OpenedFolder folder;
  folder.fd = FileDescriptor(::fcntl(base.get(), F_DUPFD_CLOEXEC, 0));
  if (!folder.fd.valid()) return std::unexpected(FolderBelowError{last_error(), 0, std::nullopt});
  folder.existed = true;
  std::size_t opened = 0;
  for (const std::filesystem::path& part : relative.relative_path()) {
    const std::string name = part.string();
    if (name.empty() || name == ".") continue;
    int fd = open_component(folder.fd.get(), name);
    bool made = false;
    if (fd < 0 && errno == ENOENT && create) {
      if (::mkdirat(folder.fd.get(), name.c_str(), made_mode) == 0) {
        made = true;
      } else if (errno != EEXIST) {
        return std::unexpected(failed_below(folder.fd.get(), name, true, opened));
      }
      folder.existed = false;
      fd = open_component(folder.fd.get(), name);
    }
    if (fd < 0) return std::unexpected(failed_below(folder.fd.get(), name, false, opened));
    FileDescriptor next(fd);
    // made here: settled before anything is put in it; one made meanwhile by another is theirs
    if (made) settle_made_folder(folder.fd, next);
    folder.fd = std::move(next);
    ++opened;
  }
  return folder;
}

std::expected<FileDescriptor, std::error_code> make_folder_at(const FileDescriptor& folder, std::string_view name,
                                                              mode_t mode) {
  const std::string entry(name);
  if (::mkdirat(folder.get(), entry.c_str(), mode) != 0) return std::unexpected(last_error());
  const int fd = open_component(folder.get(), entry);
  if (fd < 0) return std::unexpected(component_error(folder.get(), entry));
  FileDescriptor made(fd);
  settle_made_folder(folder, made);
  return made;
}

std::expected<OpenedFolder, std::error_code> open_folder_no_follow(const std::filesystem::path& path, bool create) {
  if (path.empty()) return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
  const FileDescriptor start(::open(path.is_absolute() ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!start.valid()) return std::unexpected(last_error());
  auto opened = open_folder_below(start, path, create);
  if (!opened) return std::unexpected(opened.error().code);
  return std::move(*opened);
}

namespace {

// How a new file is made: its exact mode (none: 0666 under the umask, within `allowed`), the
// bits it may get at most, to whom it is given, and whether its folder's group may read it.
struct NewFile {
  std::optional<std::filesystem::perms> mode;
  std::filesystem::perms allowed = kWrittenPermissions;
  std::optional<Heir> owner;
  bool group_reads = false;
};

// A new file of the open folder `folder` that replaces none: given as what is made there is.
NewFile written_file(const FileDescriptor& folder, std::optional<std::filesystem::perms> mode) {
  return NewFile{mode, kWrittenPermissions, heir_of(folder.get()), false};
}

// A new file of a folder that the program keeps for itself.
NewFile kept_file(const FileDescriptor& folder, std::optional<std::filesystem::perms> mode) {
  const auto holder = owner_of_open(folder.get());
  return NewFile{mode, kKeptFilePermissions, heir_of(folder.get()), holder && holder->shared_with_group()};
}

// The permission bits that the open new file `fd` is to get, when they are not those it was
// made with; none when they are.
std::optional<mode_t> final_bits(int fd, const NewFile& made) {
  if (!made.mode && !made.group_reads) return std::nullopt;
  mode_t bits = 0;
  if (made.mode) {
    bits = static_cast<mode_t>(*made.mode & kWrittenPermissions & made.allowed);
  } else {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    bits = info.st_mode & 07777;
  }
  if (made.group_reads) bits |= S_IRGRP;
  return bits;
}

std::expected<void, std::error_code> write_new_file(const FileDescriptor& folder, std::string_view name,
                                                    std::string_view bytes, NewFile made) {
  const std::string file(name);
  const auto created = static_cast<mode_t>(std::filesystem::perms(0666) & made.allowed);
  FileDescriptor fd(
      ::openat(folder.get(), file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, created));
  if (!fd.valid()) return std::unexpected(last_error());
  std::expected<void, std::error_code> written;
  // The owner before the mode: a change of owner may drop bits of the mode. Both before the
  // bytes: what is written is never in a file of root's, nor readable by anyone it is not for.
  if (made.owner) {
    if (auto error = give_owner(fd.get(), made.owner->owner, made.owner->group)) written = std::unexpected(error);
  }
  if (const auto bits = written ? final_bits(fd.get(), made) : std::nullopt; bits && ::fchmod(fd.get(), *bits) != 0) {
    written = std::unexpected(last_error());
  }
  if (written) written = write_all(fd, bytes);
  // A failed close can report a write that did not reach the file (NFS, full disks).
  if (written && ::close(fd.release()) != 0) written = std::unexpected(last_error());
  if (!written) ::unlinkat(folder.get(), file.c_str(), 0);
  return written;
}

}  // namespace

std::expected<void, std::error_code> write_new_file_at(const FileDescriptor& folder, std::string_view name,
                                                       std::string_view bytes,
                                                       std::optional<std::filesystem::perms> mode) {
  return write_new_file(folder, name, bytes, written_file(folder, mode));
}

std::expected<void, std::error_code> write_new_kept_file_at(const FileDescriptor& folder, std::string_view name,
                                                            std::string_view bytes,
                                                            std::optional<std::filesystem::perms> mode) {
  return write_new_file(folder, name, bytes, kept_file(folder, mode));
}

std::optional<FileAttributes> attributes_at(const FileDescriptor& folder, std::string_view name) {
  struct stat info {};
  if (::fstatat(folder.get(), std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return FileAttributes{static_cast<std::filesystem::perms>(info.st_mode) & kWrittenPermissions, info.st_uid,
                        info.st_gid, info.st_nlink};
}

namespace {

// Writes the new file `made` beside `name` and renames it over `name`.
std::expected<void, std::error_code> replace_with(const FileDescriptor& folder, std::string_view name,
                                                  std::string_view bytes, const NewFile& made) {
  static std::atomic<std::uint64_t> counter{0};
  const std::string temporary =
      fmt::format("{}.{}.{}.tmp", name, ::getpid(), counter.fetch_add(1, std::memory_order_relaxed));
  const RemoveOnSignal guard(folder, temporary);
  auto written = write_new_file(folder, temporary, bytes, made);
  if (!written) return written;
  written = rename_at(folder, temporary, name);
  if (!written) remove_at(folder, temporary);
  return written;
}

// `made`, taking over the permission bits and the group of the regular file that stands at
// `name` of `folder` when no mode is asked and that file is, under that one name alone, the
// own of whom `made` goes to.
NewFile replacing(NewFile made, const FileDescriptor& folder, std::string_view name) {
  if (made.mode) return made;
  const uid_t owner = made.owner ? made.owner->owner : ::geteuid();
  const std::optional<FileAttributes> kept = attributes_at(folder, name);
  if (!kept || kept->links != 1 || kept->owner != owner) return made;
  made.mode = kept->mode;
  made.owner = Heir{owner, kept->group};
  return made;
}

}  // namespace

std::expected<void, std::error_code> replace_file_at(const FileDescriptor& folder, std::string_view name,
                                                     std::string_view bytes,
                                                     std::optional<std::filesystem::perms> mode) {
  return replace_with(folder, name, bytes, replacing(written_file(folder, mode), folder, name));
}

std::expected<void, std::error_code> replace_kept_file_at(const FileDescriptor& folder, std::string_view name,
                                                          std::string_view bytes,
                                                          std::optional<std::filesystem::perms> mode) {
  return replace_with(folder, name, bytes, replacing(kept_file(folder, mode), folder, name));
}

namespace {

// The process id in a new file of `replace_file_at` of `name` ("{name}.{pid}.{count}.tmp");
// none for any other entry.
std::optional<pid_t> temporary_owner(std::string_view entry, std::string_view name) {
  if (!entry.starts_with(name) || !entry.ends_with(".tmp") || entry.size() < name.size() + 5) return std::nullopt;
  entry = entry.substr(name.size(), entry.size() - name.size() - 4);
  if (!entry.starts_with('.')) return std::nullopt;
  entry.remove_prefix(1);
  const std::size_t dot = entry.find('.');
  const auto digits = [](std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (dot == std::string_view::npos || dot > 9 || !digits(entry.substr(0, dot)) || !digits(entry.substr(dot + 1))) {
    return std::nullopt;
  }
  return static_cast<pid_t>(std::stol(std::string(entry.substr(0, dot))));
}

constexpr std::chrono::hours kTemporaryLifetime{1};

bool is_stale(const FileDescriptor& folder, const std::string& entry, pid_t owner) {
  if (owner == ::getpid()) return false;
  if (owner > 0 && ::kill(owner, 0) != 0 && errno == ESRCH) return true;
  struct stat info {};
  if (::fstatat(folder.get(), entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  const auto written = std::chrono::system_clock::from_time_t(info.st_mtime);
  return std::chrono::system_clock::now() - written > kTemporaryLifetime;
}

}  // namespace

void remove_stale_temporaries_at(const FileDescriptor& folder, std::string_view name) {
  const auto entries = entry_names_at(folder);
  if (!entries) return;
  for (const std::string& entry : *entries) {
    const auto owner = temporary_owner(entry, name);
    if (owner && is_stale(folder, entry, *owner)) remove_at(folder, entry);
  }
}

std::expected<void, std::error_code> rename_at(const FileDescriptor& folder, std::string_view from,
                                               std::string_view to) {
  if (::renameat(folder.get(), std::string(from).c_str(), folder.get(), std::string(to).c_str()) != 0) {
    return std::unexpected(last_error());
  }
  return {};
}

std::expected<std::vector<std::string>, std::error_code> entry_names_at(const FileDescriptor& folder) {
  const int listing_fd = ::openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing_fd < 0) return std::unexpected(last_error());
  DIR* listing = ::fdopendir(listing_fd);
  if (listing == nullptr) {
    const std::error_code error = last_error();
    ::close(listing_fd);
    return std::unexpected(error);
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  const int error = errno;
  ::closedir(listing);
  if (error != 0) return std::unexpected(std::error_code(error, std::system_category()));
  return names;
}

void remove_at(const FileDescriptor& folder, std::string_view name) {
  (void)::unlinkat(folder.get(), std::string(name).c_str(), 0);
}

namespace {

// How a removal below `folder` failed at `at` (`name` of `folder`) when `refused` was refused:
// a refused access names the folder that refused it (`shut_out`), and `at` then names it.
RemoveError removal_failed(std::error_code code, int folder, const std::string& name, std::filesystem::path at,
                           ShutOut::Refused refused) {
  RemoveError failed{code, std::move(at), std::nullopt};
  if (code != std::errc::permission_denied && code != std::errc::operation_not_permitted) return failed;
  failed.shut = shut_out(folder, name, refused);
  if (failed.shut && failed.shut->holder) failed.at = failed.at.parent_path();
  return failed;
}

std::expected<void, RemoveError> remove_tree_below(const FileDescriptor& folder, const std::string& entry,
                                                   const std::filesystem::path& at) {
  struct stat info {};
  if (::fstatat(folder.get(), entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {};
    return std::unexpected(removal_failed(last_error(), folder.get(), entry, at, ShutOut::Refused::Removing));
  }
  if (S_ISDIR(info.st_mode)) {
    const int fd = open_component(folder.get(), entry);
    if (fd < 0) {
      return std::unexpected(
          removal_failed(component_error(folder.get(), entry), folder.get(), entry, at, ShutOut::Refused::Entering));
    }
    const FileDescriptor inner(fd);
    auto names = entry_names_at(inner);
    if (!names) {
      return std::unexpected(removal_failed(names.error(), folder.get(), entry, at, ShutOut::Refused::Entering));
    }
    for (const std::string& inside : *names) {
      if (auto removed = remove_tree_below(inner, inside, at / inside); !removed) return removed;
    }
  }
  if (::unlinkat(folder.get(), entry.c_str(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT) {
    return std::unexpected(removal_failed(last_error(), folder.get(), entry, at, ShutOut::Refused::Removing));
  }
  return {};
}

}  // namespace

std::expected<void, RemoveError> remove_tree_at(const FileDescriptor& folder, std::string_view name) {
  const std::string entry(name);
  return remove_tree_below(folder, entry, entry);
}

}  // namespace platform

// Handing what root made to the owner of the folder that holds it.
#include "platform/io/hand_over.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/io/folder_at.hpp"

namespace platform {

namespace {

// Hands over what lies below `folder`, entry by entry, each opened without following a link and
// judged and given through what was opened: an entry swapped meanwhile is never given in its
// stead.
void hand_over_below(const FileDescriptor& folder, const Heir& heir, uid_t runner) {
  const auto names = entry_names_at(folder);
  if (!names) return;
  for (const std::string& name : *names) {
    const FileDescriptor entry(open_retrying(folder.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!entry.valid() || ::fstat(entry.get(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      const FileDescriptor inner(open_retrying(entry.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      if (inner.valid()) hand_over_below(inner, heir, runner);
    } else if (info.st_nlink != 1) {
      continue;
    }
    if (info.st_uid != runner) continue;
    // the entry itself, a link included, through its descriptor
    (void)::fchownat(entry.get(), "", heir.owner, heir.group, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW);
  }
}

}  // namespace

std::optional<Heir> heir_of(int holder) {
  if (::geteuid() != 0) return std::nullopt;
  struct stat info {};
  if (::fstat(holder, &info) != 0 || info.st_uid == 0) return std::nullopt;
  return Heir{info.st_uid, info.st_gid};
}

std::error_code give_owner(int fd, uid_t owner, gid_t group) {
  const auto refused = [] { return errno == EPERM || errno == EINVAL; };
  if (::fchown(fd, owner, group) == 0) return {};
  if (!refused()) return {errno, std::system_category()};
  if (::fchown(fd, static_cast<uid_t>(-1), group) == 0 || refused()) return {};
  return {errno, std::system_category()};
}

void hand_over_made(int holder, int made) {
  const auto heir = heir_of(holder);
  struct stat info {};
  if (!heir || ::fstat(made, &info) != 0 || info.st_uid != ::geteuid()) return;
  (void)give_owner(made, heir->owner, heir->group);
}

void hand_over_tree(const FileDescriptor& folder, const Heir& heir) {
  const uid_t runner = ::geteuid();
  hand_over_below(folder, heir, runner);
  struct stat info {};
  if (::fstat(folder.get(), &info) == 0 && info.st_uid == runner)
    (void)give_owner(folder.get(), heir.owner, heir.group);
}

HandedFolder& HandedFolder::operator=(HandedFolder&& other) noexcept {
  if (this != &other) {
    hand_over();
    fd_ = std::move(other.fd_);
    heir_ = other.heir_;
  }
  return *this;
}

void HandedFolder::hand_over() {
  if (fd_.valid() && heir_) hand_over_tree(fd_, *heir_);
}

}  // namespace platform

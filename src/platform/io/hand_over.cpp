// Handing what root made to the owner of the folder that holds it.
#include "platform/io/hand_over.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::optional<Heir> heir_of(int holder) {
  if (::geteuid() != 0) return std::nullopt;
  struct stat info {};
  if (::fstat(holder, &info) != 0 || info.st_uid == 0) return std::nullopt;
  return Heir{info.st_uid, info.st_gid};
}

bool heir_may_read(int holder, const Ownership& file) {
  const auto heir = heir_of(holder);
  if (!heir) return true;
  // The first class that matches decides alone, as in the kernel's own check: a file of the heir's
  // with mode 0044 is refused here, though its group and others could read it.
  if (file.user == heir->owner) return (file.mode & S_IRUSR) != 0;
  if (file.group == heir->group) return (file.mode & S_IRGRP) != 0;
  return (file.mode & S_IROTH) != 0;
}

void hand_over_made(int holder, int made) {
  const auto heir = heir_of(holder);
  struct stat info {};
  // An heir exists only under effective user root, so this compares with root and skips an entry
  // that already belongs to someone else.
  if (!heir || ::fstat(made, &info) != 0 || info.st_uid != ::geteuid()) return;
  (void)give_owner(made, heir->owner, heir->group);
}

}  // namespace platform

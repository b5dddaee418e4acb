// Who owns a file or folder, as the system keeps it: the user, the group and the mode bits that
// say what each of them, and everybody else, may do with it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

struct Ownership {
  uid_t user = 0;
  gid_t group = 0;
  mode_t mode = 0;  // as `st_mode`: the type and the permission bits

  static Ownership of(const struct stat& info) { return {info.st_uid, info.st_gid, info.st_mode}; }

  bool is_folder() const { return S_ISDIR(mode); }
  bool others_write() const { return (mode & S_IWOTH) != 0; }
  // A folder whose group may rename what it holds: writable by its group and not sticky (in a
  // sticky folder only an entry's owner may rename it).
  bool group_renames() const { return is_folder() && (mode & S_IWGRP) != 0 && (mode & S_ISVTX) == 0; }
  // A folder shared with its group, as the folders of a checkout that a group works in are made:
  // set-group-id, so that what is made in it takes its group, and writable by that group.
  bool shared_with_group() const { return is_folder() && (mode & S_ISGID) != 0 && (mode & S_IWGRP) != 0; }
};

}  // namespace platform

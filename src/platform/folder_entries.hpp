// The entries of an open folder, read with getdents64 into a buffer on the stack: system calls
// alone, no memory allocated and no lock taken, so that the forked copy of a process with
// threads may call it (a keeper that hands over what its child made, a keeper that lists
// /proc).
//
// Thread safety: any thread; the folder's read position is this call's for its whole length.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

namespace platform {

// Calls `visit(entry)` (a `const dirent64&`) for each entry of the open folder `folder` but "."
// and "..", from the folder's read position on, in the order the system lists them, until
// `visit` returns false; whether the folder could be read to that point. An entry's `d_off` is
// the read position right after it: a walk that stops at an entry goes on after it from there
// (lseek), whatever it read of the folder meanwhile.
template <class Visit>
bool visit_folder_entries(int folder, Visit&& visit) {
  alignas(dirent64) std::array<char, 8192> entries{};
  for (;;) {
    const ssize_t got = ::getdents64(folder, entries.data(), entries.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries.data() + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (!visit(*entry)) return true;
    }
  }
}

}  // namespace platform

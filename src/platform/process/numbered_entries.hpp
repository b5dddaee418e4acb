// The entries of an open /proc folder whose names are numbers (the processes of /proc, the
// descriptors of /proc/self/fd), read with getdents64 into a buffer on the stack: system calls
// alone, no memory allocated and no lock taken, so that the forked copy of a process with
// threads may call it.
//
// Thread safety: any thread; the folder's read position is this call's for its whole length.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace platform {

// Calls `visit(number, name)` for each entry of the open folder `folder` whose name is a
// positive decimal number, in the order the system lists them, until `visit` returns false;
// whether the folder could be read to that point.
template <class Visit>
bool visit_numbered_entries(int folder, Visit&& visit) {
  alignas(dirent64) std::array<char, 8192> entries{};
  for (;;) {
    const ssize_t got = ::getdents64(folder, entries.data(), entries.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries.data() + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      const char* end = name + std::strlen(name);
      long number = 0;
      const auto [stop, error] = std::from_chars(name, end, number);
      if (error != std::errc() || stop != end || number <= 0) continue;
      if (!visit(number, name)) return true;
    }
  }
}

}  // namespace platform

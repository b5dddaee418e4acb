// The entries of an open /proc folder whose names are numbers (the processes of /proc, the
// descriptors of /proc/self/fd), read as folder_entries.hpp reads a folder: system calls
// alone, so that the forked copy of a process with threads may call it.
//
// Thread safety: any thread; the folder's read position is this call's for its whole length.
#pragma once

#include <charconv>
#include <cstring>

#include "platform/folder_entries.hpp"

namespace platform {

// Calls `visit(number, name)` for each entry of the open folder `folder` whose name is a
// positive decimal number, in the order the system lists them, until `visit` returns false;
// whether the folder could be read to that point.
template <class Visit>
bool visit_numbered_entries(int folder, Visit&& visit) {
  return visit_folder_entries(folder, [&](const dirent64& entry) {
    const char* name = entry.d_name;
    const char* end = name + std::strlen(name);
    long number = 0;
    const auto [stop, error] = std::from_chars(name, end, number);
    if (error != std::errc() || stop != end || number <= 0) return true;
    return static_cast<bool>(visit(number, name));
  });
}

}  // namespace platform

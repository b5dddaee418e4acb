// Whether /proc/self/exe names this program's own file. It names the file that the system
// executed, which is not this program when it was started through the dynamic loader
// (`ld-linux-x86-64.so.2 zarvek …`, as portable bundles and some wrappers start programs) or
// under valgrind: executing /proc/self/exe again then starts the loader or valgrind, not this
// program. Neither the name of the program that the C library keeps (the loader rewrites it) nor
// the descriptor that opening /proc/self/exe gives (valgrind hands over the program's own file
// there) tells it: the file that holds this program's code is compared with the one that
// /proc/self/exe names, both as the system resolves it and as it opens it.
//
// Thread safety: any thread. It reads /proc and allocates: not for the forked copy of a process
// with threads.
#pragma once

#include <expected>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

// Whether the file mapped where `code` (an address of this program's code) lies is the file
// that /proc/self/exe names; false when either cannot be told (no /proc, say).
bool proc_exe_is_file_of(const void* code);

// The words that start this program again as it was started, `code` being an address of its
// code: the file that /proc/self/exe names when that file holds the code (also under valgrind,
// which names the program's own file there), else that file, the dynamic loader, followed by the
// file that holds the code, which the loader is then given. Fails with the system's error when
// /proc/self/exe cannot be read.
std::expected<std::vector<std::string>, std::error_code> own_program_words(const void* code);

}  // namespace platform

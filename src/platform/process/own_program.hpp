// Whether /proc/self/exe names this program's own file, and the words that start this program
// again as it was started. /proc/self/exe names the file that the system executed, which is not
// this program when it was started through the dynamic loader (`ld-linux-x86-64.so.2 [its
// options] zarvek …`, as portable bundles and some wrappers start programs) or under valgrind:
// executing /proc/self/exe again then starts the loader or valgrind, not this program.
//
// What is compared identifies a file or a program the same way on both sides, whatever the file
// system: the system's own account of the program it executed (the addresses where it put that
// file's code, in /proc/self/stat) against an address of this program's code; and /proc/self/exe
// as the system resolves it against the file that opening it gives (valgrind hands over the
// program's own file there), both told by `stat`. Opening it holds it without reading it, so a
// program that its user may execute but not read (mode 0711) is its own file too. No path or
// device that /proc lists as text is taken: it is escaped there (a newline is `\012`), and its
// device may be spelled differently than `stat` spells it (btrfs, overlay file systems).
//
// Through the loader, the words of the command line (/proc/self/cmdline, each ended by a NUL,
// whatever bytes they hold) that come before the program's own arguments are the loader's, its
// options and the program's file: the loader itself tells how many, having dropped them from the
// arguments that the program gets.
//
// Thread safety: any thread. They read /proc and allocate: not for the forked copy of a process
// with threads.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace platform {

// Whether the file that /proc/self/exe names holds `code` (an address of this program's code);
// false when it cannot be told (no /proc, say).
bool proc_exe_is_file_of(const void* code);

// The words that start this program again as it was started, `code` being an address of its
// code: the file that /proc/self/exe names when that file holds the code; through the loader,
// that file (the loader), the loader's options as they were given and the program's file; and
// the file that /proc/self/exe names when nothing stands before the program's own word on its
// command line (under valgrind, which names the program's own file there). Fails with the
// system's error when /proc cannot be read, and with "no such file" when the command line does
// not end with the program's own arguments.
std::expected<std::vector<std::string>, std::error_code> own_program_words(const void* code);

// The addresses of the code of the file that the system executed for this process, from the
// text of its /proc/<pid>/stat ("pid (name) state ppid …", its 26th and 27th fields): the
// first and the one past the last; none when the text does not hold them.
std::optional<std::pair<std::uintptr_t, std::uintptr_t>> executed_code_range(std::string_view stat);

// The words that start the program again through what started it, from its command line
// `command_line` (each word ended by a NUL, as /proc/self/cmdline gives it) and the arguments
// that the program itself got (`arguments`, its name first): the words before its arguments
// but its name are what started it, kept as they are but the first, which is `executed` (the
// file that the system executed), and the last, the program's file, which is taken from
// `working_folder` when it is a relative path (a name without "/" the loader searches for as it
// did). Only `executed` when nothing stands before the program's own word. None when the
// command line does not end with the program's arguments.
std::optional<std::vector<std::string>> restart_words(std::string_view command_line,
                                                      std::span<const char* const> arguments,
                                                      const std::string& executed, const std::string& working_folder);

}  // namespace platform

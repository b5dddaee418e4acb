// The end of a process that the system refused memory it cannot do without, and what a refused
// request of the global allocation functions does before that.
//
// A refused request first waits for memory that a parse under way gives back (MemoryRefusals)
// and is asked again; when none can come back it throws std::bad_alloc, which the work that can
// do without what it asked for catches (a file too large to read, a region scan that gives way
// to the whole parse). One that nothing catches ends the process with a line on standard error
// and exit status 2, never with an abort that says nothing.
#pragma once

#include <string_view>

namespace platform {

// The line written on standard error; the line writer writes it as it is (no control, no mark of
// a runner's command).
inline constexpr std::string_view kOutOfMemoryLine =
    "zarvek: stopped: the system refused the memory that zarvek asked for";

// Writes `kOutOfMemoryLine` on standard error without allocating, and ends the process at once
// with exit status 2 (`end_at_once`); called on several threads at once, it writes the line once.
[[noreturn]] void end_for_lack_of_memory();

// Throws the std::bad_alloc of a refusal that stands; where the C++ runtime has no memory left
// to make the exception, the process ends as `end_for_lack_of_memory` ends it (with the handlers
// of `handle_refused_memory` installed).
[[noreturn]] void throw_refused_memory();

// Installs the new-handler that waits for memory given back, and a terminate handler that ends
// the process with `end_for_lack_of_memory` when the exception that nothing caught is a
// std::bad_alloc, or one that `throw_refused_memory` could not make (and otherwise does what the
// handler before it did). Called once, before the program's first request of memory; the
// program's allocation functions call the new-handler as the standard says.
void handle_refused_memory();

}  // namespace platform

// The work done by grammars' external scanners on the calling thread, counted by the guard
// around every scanner (scanner_guard.h) so that a parse's budget sees it: a scanner can read to
// the end of the text at each of its calls (an unterminated raw string or long bracket), or
// rebuild a state as large as the file at each call (unclosed tags), without the parser itself
// doing more than its usual steps.
#pragma once

#include <cstdint>

namespace norvel_language {

// One unit per call of a scanner, per character it reads, per byte of state it writes or reads
// back, and per open tag the HTML scanner rebuilds. A state too large to keep adds
// `kScannerStateLost`, so that a counted parse stops instead of going on with a wrong state.
std::uint64_t scanner_work_on_thread();

inline constexpr std::uint64_t kScannerStateLost = std::uint64_t{1} << 60;

}  // namespace norvel_language

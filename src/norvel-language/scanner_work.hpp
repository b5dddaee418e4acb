// The work done by grammars' external scanners on the calling thread, counted by the guard
// around every scanner (scanner_guard.h) so that a parse's budget sees it: a scanner can read to
// the end of the text at each of its calls (an unterminated raw string or long bracket), or
// rebuild a state as large as the file at each call (unclosed tags), without the parser itself
// doing more than its usual steps.
#pragma once

#include <cstdint>

namespace norvel_language {

// One unit per call of a scanner, per character it reads, and, past the first
// `kStateAllowance`, per byte of state it writes or reads back, or, for HTML, per open element
// the state holds (its bytes stay within tree-sitter's buffer, while restoring it rebuilds every
// open element).
std::uint64_t scanner_work_on_thread();

// A state is written after each token the scanner finds and read back before each token, so its
// size weighs on every token: a file nested d levels deep costs about d units per token, work
// proportional to the file times its depth. Up to this many bytes (or HTML open elements) a
// state counts as part of its call: more than any ordinary file nests (Python allows 100
// indentation levels, two bytes each; a YAML level takes a byte; pages seldom nest HTML elements
// past a few dozen, and a custom element's name, which its state holds, does not count), so that
// a valid file of an ordinary shape is parsed however long it is. Beyond it each byte or element
// counts, so that a state that grows with the file still costs the square of the file and stops
// its parse.
inline constexpr std::uint64_t kStateAllowance = 256;

// The states the scanners could not hand to tree-sitter on the calling thread: each was too large
// to keep, or dropped or cut by the scanner itself past limits of its own, and was replaced by an
// empty one. A parse that lost one gives a tree built on a wrong state, however normally it ends.
std::uint64_t scanner_states_lost_on_thread();

// Makes what the guard keeps for the scanners of the calling thread (made on first use
// otherwise), so that no scanner call within a parse asks for memory; throws std::bad_alloc when
// the system refuses it.
void ready_scanner_scratch();

}  // namespace norvel_language

// The work of one parse, counted by the parse itself so that the count is the same on every
// machine, in every build and at any load: never a clock.
//
// Two counts, because neither alone follows the cost of every text. tree-sitter reports its
// progress once per hundred parse actions (lexing a token, shifting, reducing, and the steps of
// balancing the finished tree): that is `steps`. But on some malformed texts (an f-string or a
// template substitution left open near the top of a file) its error recovery redoes work that
// grows with the whole file at each action: the actions stay proportional to the file while the
// time grows with its square. That work is copying lists of children, so it shows in the
// bytes the parser asks its allocator for: that is `bytes`, counted per thread by the allocator
// this file installs for tree-sitter. tree-sitter asks whether to stop only once per hundred
// actions, and one action of its recovery can copy its whole stack (an unclosed `(a ` repeated:
// a hundred such copies take twice the budget of a megabyte's file), so the allocator itself
// checks the budget of the parse under way: past it, the parser's next action asks.
//
// A third count sees what neither of those does: the work of a grammar's external scanner,
// which can read to the end of the text at each of its calls (an unterminated raw string or
// long bracket), or rebuild a state that grows with the file at each call (unclosed tags),
// while the parser does its usual steps and asks for nothing. That is `scanner`, counted per
// thread by the guard around every scanner (norvel-language/scanner_work.hpp).
//
// A fourth count sees the work of the parser's error recovery, which none of the others follows:
// each syntax error that the parser handles (a fresh one, not a token skipped inside one already
// open) makes it look up every token of the grammar in its tables, once or more for each
// version of the parse it keeps, and it neither steps, asks for memory nor calls the scanner for
// that. A file dense with errors (`a+b a+b …`, an error every few bytes) is parsed ten times more
// slowly than by its steps alone. That is `recoveries`, counted per thread by the runtime as
// the build compiles it (norvel-language/parser_runtime.h).
//
// Last, the scanner states that tree-sitter could not be given: too large for its buffer, or
// dropped or cut by the scanner itself past limits of its own. Each was replaced by an empty one,
// so the tree that follows is wrong. No budget allows one.
#pragma once

#include <cstdint>

#include "platform/alloc/memory_refusals.hpp"

struct TSParser;

namespace norvel_core {

struct ParseWork {
  std::uint64_t steps = 0;        // progress reports of the parser
  std::uint64_t bytes = 0;        // bytes the parser asked for: new blocks, and the new size of a grown one
  std::uint64_t scanner = 0;      // calls of the external scanner, characters it read, its large states
  std::uint64_t recoveries = 0;   // syntax errors the parser began to recover from
  std::uint64_t states_lost = 0;  // scanner states that could not be kept; always 0 in a bound

  // Whether any count is above the same count of `bound`.
  bool exceeds(const ParseWork& bound) const {
    return steps > bound.steps || bytes > bound.bytes || scanner > bound.scanner || recoveries > bound.recoveries ||
           states_lost > bound.states_lost;
  }
  friend bool operator==(const ParseWork&, const ParseWork&) = default;
};

// When memory runs out. tree-sitter uses what its allocator returns without a check, so a
// refused request cannot be answered with null, and the parser cannot be left in the middle of
// an action either (a jump out of it would leave its stack and the subtrees it holds half
// changed, so that releasing them corrupts memory, and never releasing them keeps all of it).
// So a refusal during a watched parse either waits, or stops that parse the way its budget does
// (platform/alloc/memory_refusals.hpp says which, whatever the number of threads that parse): it
// waits while a larger parse is under way or another parse holds the reserve, until one of them
// ends and gives its memory back, and the request is then asked of the system again. Otherwise
// the parse takes the reserve (address space set aside once, at the first parser, and not
// touched until then), which one parse at a time holds: the request is served from it, the
// parse is marked as having run out, it has no more room in its budget (so an action that would
// copy a list that grows with the text is not taken, see parser_runtime.h), and its next action
// asks the progress callback, which stops it. Every request of the parse after that, and of the
// release of what it built, that the system refuses is served from the reserve too. The run then
// goes on with the next file: the parse and its parser are released, which gives the reserve
// back whole. What one action and a release ask for is small beside the reserve.
// A request outside every watched parse that the system refuses (the release of a tree, a walk)
// waits while a parse is under way elsewhere, until one ends, and is asked again; with none under
// way, or when the reserve cannot serve its holder, the process ends for want of memory
// (platform/alloc/out_of_memory.hpp), with a line on standard error and exit status 2.
//
// Hands tree-sitter the parse allocator, counting on each thread what is asked of it. Every
// call after the first does nothing; it must come before tree-sitter's first allocation (that
// is, before the first parser of the process is made), since a block must be freed by the
// allocator that made it.
void use_counting_parse_allocator();

// The bytes that tree-sitter has asked for on the calling thread since it started.
std::uint64_t parse_bytes_asked_on_thread();

// The bytes that the parse watched on the calling thread may still ask for before it passes its
// budget: 0 once it has; without a watched parse, as many as can be counted.
std::uint64_t parse_bytes_room_on_thread();

// Whether the parse watched on the calling thread met a request that the system refused.
bool parse_memory_ran_out_on_thread();

// The bytes of the reserve that blocks in use hold, on every thread: 0 between parses.
std::uint64_t parse_reserve_in_use();

// For tests: the `nth` request (counted from 1) that the parse allocator gets within watched
// parses on the calling thread from now on is refused as by a system out of memory, and so are
// the `count` - 1 after it (every later one by default), until the next call. 0 refuses none.
void refuse_parse_allocation_for_test(std::uint64_t nth, std::uint64_t count = UINT64_MAX);

// While it lives, the calling thread's allocator watches a parse of `size` bytes (the size ranks
// it among the parses under way): from before its parser is made, so that what making the parser
// asks for is watched too. Once the parser is given (`watch_parser`) and the thread's count of
// bytes asked passes `limit`, each further block makes the next action of the parser a check
// point. The action under way still finishes: what it asks past the limit is let through (the
// runtime cannot take a refusal), so a parse stops within one action of its budget. Its parser
// and what the parse built are to be released while the watch lives, so that a release that
// the system refuses memory for is served from the reserve.
class ParseMemoryWatch {
 public:
  explicit ParseMemoryWatch(std::uint64_t size);
  ParseMemoryWatch(const ParseMemoryWatch&) = delete;
  ParseMemoryWatch& operator=(const ParseMemoryWatch&) = delete;
  ~ParseMemoryWatch();

  // The parser that parses, and the thread's count of bytes asked past which it stops; a parse
  // that ran out of memory before (while its parser was made) stops at its first action.
  void watch_parser(TSParser* parser, std::uint64_t limit);
  // The parse is over: its parser is no longer touched, and may be released under the watch.
  void parse_ended();

 private:
  platform::MemoryRefusals::Watch turn_;
};

}  // namespace norvel_core

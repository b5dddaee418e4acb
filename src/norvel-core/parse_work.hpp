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

// While it lives, the calling thread's allocator watches a parse: once the thread's count of
// bytes asked passes `limit`, each further block makes the next action of `parser` a check
// point. The action under way still finishes: what it asks past the limit is let through (the
// runtime cannot take a refusal), so a parse stops within one action of its budget.
class ParseMemoryWatch {
 public:
  ParseMemoryWatch(TSParser* parser, std::uint64_t limit);
  ParseMemoryWatch(const ParseMemoryWatch&) = delete;
  ParseMemoryWatch& operator=(const ParseMemoryWatch&) = delete;
  ~ParseMemoryWatch();
};

}  // namespace norvel_core

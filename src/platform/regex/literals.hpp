// Prefix literals of a rule regular expression, read from its syntax tree: a finite set of
// byte strings such that every match of the expression begins with one of them. This is what
// lets a prefilter rule a text out with plain substring searches before any regex runs. The
// set errs only on the safe side: a literal may be shorter than what a match holds (inexact),
// never absent.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/regex/ast.hpp"

namespace platform::regex {

struct LiteralLimits {
  std::size_t class_size = 10;      // a class of more code points makes the set unbounded
  std::size_t repetitions = 10;     // copies of a counted repetition; beyond them literals become inexact
  std::size_t literal_bytes = 100;  // a longer literal is cut, on a character boundary
  std::size_t set_size = 250;       // literals in a set; a set that cannot be shrunk to it is unbounded
};

struct PrefixLiteral {
  std::string bytes;  // valid UTF-8: code points are never split
  bool exact;         // the whole match, not only its beginning
  friend bool operator==(const PrefixLiteral&, const PrefixLiteral&) = default;
};

// The prefix literals of the expression in a stable order without duplicates; none when they
// cannot be bounded (a large class at the start, an unbounded set). A set that holds the empty
// literal means a match may begin with anything.
std::optional<std::vector<PrefixLiteral>> prefix_literals(const RegexAst& ast, const LiteralLimits& limits = {});

}  // namespace platform::regex

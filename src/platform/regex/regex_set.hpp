// A set of expressions in RE2's own syntax (not the rule dialect), each matched against a whole
// text. Code that generates its expressions (the glob matchers) uses it to test many at once.
//
// RE2 compiles a set into one program whose size its memory budget caps, so a long list (the
// wildcard lines of a 100,000-line ignore file) cannot run as one set. The list is cut into
// parts of at most `SetLimits::expressions_per_set` expressions, each compiled on its own; a
// part the library still refuses is halved until it compiles. Each part has a budget for its
// program and its automaton cache together: `memory_in_all` shared by the parts, but never
// less than `memory_per_set_at_least` each. With the defaults, a list of up to four parts
// (4,096 expressions) takes at most 64 MiB, a longer one at most 16 MiB per 1,024 expressions;
// the automata grow to their budget only as far as the texts asked need states. Matching costs
// one automaton pass per part.
//
// A part whose automaton gives up on a text (its states outgrow the budget) is asked one
// expression at a time from then on: by the owner's own matcher when it gives one
// (`AskEach`), which then also answers for an expression too large to compile; otherwise by
// one RE2 per expression of the part, made when first needed.
//
// Immutable once built; matching is safe from many threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::regex {

struct RegexSetError {
  // The position of the refused expression.
  std::size_t index = 0;
  // RE2's message, or "the expression is too large to compile" for one that does not compile
  // even alone.
  std::string message;

  const std::string& display() const { return message; }
};

struct SetLimits {
  std::size_t expressions_per_set = 1024;
  std::int64_t memory_in_all = std::int64_t{64} << 20;
  std::int64_t memory_per_set_at_least = std::int64_t{16} << 20;
  // An expression too large to compile even alone is left out (it matches nothing) instead of
  // failing the whole set.
  bool leave_out_too_large = false;
};

// The owner's matcher of the expressions [first, first + count): whether one matches `text`;
// with `out`, appends the positions of all that do, ascending.
using AskEach =
    std::function<bool(std::size_t first, std::size_t count, std::string_view text, std::vector<std::size_t>* out)>;

class RegexSet {
 public:
  // Expressions are read as UTF-8 and anchored at both ends of the text; an empty list gives a
  // set that matches nothing. With `ask_each`, no expression is left out.
  static std::expected<RegexSet, RegexSetError> compile(std::vector<std::string> expressions,
                                                        const SetLimits& limits = {}, AskEach ask_each = {});

  RegexSet(RegexSet&&) noexcept;
  RegexSet& operator=(RegexSet&&) noexcept;
  ~RegexSet();

  std::size_t size() const;
  bool empty() const { return size() == 0; }
  // The positions of the expressions left out as too large, ascending.
  std::span<const std::size_t> left_out() const;

  // Whether some expression matches `text`.
  bool any_match(std::string_view text) const;
  // Sets `out` to the positions of the expressions that match `text`, ascending; returns
  // whether there is one. Allocates only when something matches.
  bool matching(std::string_view text, std::vector<std::size_t>& out) const;

 private:
  struct Compiled;
  explicit RegexSet(std::unique_ptr<const Compiled> compiled);
  std::unique_ptr<const Compiled> compiled_;
};

}  // namespace platform::regex

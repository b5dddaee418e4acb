// A set of expressions in RE2's own syntax (not the rule dialect), each matched against a whole
// text, run together in one pass of RE2's set automaton. Code that generates its expressions
// (the glob matcher) uses it to test many at once; each expression is also kept on its own for
// callers that need one answer. Immutable once built; matching is safe from many threads at once.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::regex {

struct RegexSetError {
  // The position of the refused expression, or the size of the list when the whole set failed.
  std::size_t index = 0;
  // RE2's message for a refused expression, or "the expressions are too large to compile together".
  std::string message;

  const std::string& display() const { return message; }
};

class RegexSet {
 public:
  // Expressions are read as UTF-8 and anchored at both ends of the text; an empty list gives a
  // set that matches nothing.
  static std::expected<RegexSet, RegexSetError> compile(std::span<const std::string> expressions);

  RegexSet(RegexSet&&) noexcept;
  RegexSet& operator=(RegexSet&&) noexcept;
  ~RegexSet();

  std::size_t size() const;
  bool empty() const { return size() == 0; }

  // Whether some expression matches `text`.
  bool any_match(std::string_view text) const;
  // Sets `out` to the positions of the expressions that match `text`, ascending; returns
  // whether there is one. Allocates only when something matches.
  bool matching(std::string_view text, std::vector<std::size_t>& out) const;
  // Whether the expression at `index` matches `text`.
  bool matches_one(std::size_t index, std::string_view text) const;

 private:
  struct Compiled;
  explicit RegexSet(std::unique_ptr<const Compiled> compiled);
  std::unique_ptr<const Compiled> compiled_;
};

}  // namespace platform::regex

// Gitignore-line globs matched straight from their tokens, with no automaton: the matcher of
// the patterns whose expression would grow too large for an expression set (a run of 200 `?`
// compiles to some 1,600 instructions, and a set of a thousand such lines exhausts any sane
// budget), and the fallback of a set whose automaton gave up on a text. It answers exactly as
// the pattern's expression (`glob_expression`, ignore-line dialect) would.
//
// A glob is cut at its `**` folders into segments of whole components; each segment is placed
// at the first folder where it fits after the one before (a later place never helps the rest),
// the last one at the end of the path unless a trailing `**` takes whatever follows. Within a
// component, `*` is matched by going back to the last star only, so one glob costs at most the
// product of its length and the name's, never more. `?` and classes take one code point; the
// path must be valid UTF-8.
//
// Every glob lives in three pools shared by the whole list (operations, literal bytes, class
// ranges), a dozen bytes per operation and a run of `?` one operation, so that a hundred
// thousand long lines cost a few megabytes. Built once, then only read; safe to match from
// many threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/glob/glob_syntax.hpp"

namespace platform::glob {

// A path cut at "/" once, to be asked of many globs.
class SplitPath {
 public:
  void assign(std::string_view path);
  std::string_view text() const { return text_; }
  std::span<const std::string_view> components() const { return components_; }

 private:
  std::string_view text_;
  std::vector<std::string_view> components_;
};

class DirectGlobs {
 public:
  // Files the tokens of a glob of the ignore-line dialect (`parse_glob`), as a whole-path glob
  // (a floating pattern already behind its leading `**/`), and answers its number.
  std::uint32_t add(std::span<const GlobToken> tokens);

  std::size_t size() const { return globs_.size(); }

  // Whether the glob matches the whole path.
  bool matches(std::uint32_t glob, const SplitPath& path) const;

 private:
  enum class OpKind : std::uint8_t {
    Literal,       // `size` bytes at `at` in literals_
    AnyChars,      // `size` code points
    Star,          // any run of code points
    Class,         // one code point in the `size` ranges at `at` in ranges_
    NegatedClass,  // one code point in none of them
    Separator,     // the end of a component
    AnyDepth,      // zero or more whole folders
    Rest,          // everything that follows (a trailing `**`)
  };
  struct Op {
    OpKind kind = OpKind::Literal;
    std::uint32_t size = 0;
    std::uint32_t at = 0;
  };
  struct Glob {
    std::uint32_t first = 0;  // its first operation
    std::uint32_t count = 0;
    std::uint32_t least_bytes = 0;  // no shorter path matches
  };

  void push(OpKind kind, std::uint32_t size = 0, std::uint32_t at = 0);
  bool component_matches(std::span<const Op> ops, std::string_view name) const;
  bool step_matches(const Op& op, std::string_view name, std::size_t& at) const;
  bool segment_fits(std::span<const Op> segment, std::span<const std::string_view> names) const;

  std::vector<Op> ops_;
  std::string literals_;
  std::vector<CharRange> ranges_;
  std::vector<Glob> globs_;
};

// An estimate of the instructions that the glob's expression compiles to (within a few per
// cent for the shapes that matter: a `?` or `*` costs eight or nine, a literal byte one), by
// which a list decides whether to match it directly.
std::size_t expression_cost(std::span<const GlobToken> tokens);

}  // namespace platform::glob

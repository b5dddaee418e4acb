// Gitignore-style pattern lists: the matcher of the configuration's path globs, of a rule's
// `files` and ignore globs, and of the walker's ignore files. A list is built once from its
// lines and then only read; any number of threads may match against it at once.
//
// Paths are relative to the folder the list belongs to (the project root, or the folder that
// holds an ignore file), "/"-separated, without a leading "/". Matching is case-sensitive. A
// line follows the gitignore format: blank lines and lines starting with "#" add nothing,
// trailing spaces are dropped unless escaped, "!" negates, a trailing "/" matches folders only,
// a "/" at the start or inside anchors the pattern to the list's folder (otherwise it matches a
// name at any depth), "**" spans folders, and the last pattern that matches decides.
//
// Matching does not run one expression per pattern: literal names, name prefixes and suffixes,
// literal paths and "everything below a literal folder" are looked up in hashed tables, and the
// remaining patterns run together as a set of expressions (cut into as many parts as the
// expression library's limits need, so a list of any length is honoured whole). A pattern
// whose expression would be large (long runs of `?`, many wildcards) is matched directly
// instead (direct_glob.hpp), as is every pattern of a part whose automaton gives up on a text:
// the sets' automata then stay small, and no shape of line makes a list's memory grow past its
// sets' budgets and a few dozen bytes a line, nor its time past the patterns' own length per
// path asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/glob/glob_syntax.hpp"

namespace platform::glob {

// What a list says about a path: no pattern matches, the deciding pattern is a plain one
// (the path is ignored, or for an include list selected), or it is a "!" pattern.
enum class Verdict { None, Matched, Negated };

// One line, read.
struct IgnorePattern {
  bool negated = false;   // "!" in front
  bool dir_only = false;  // "/" at the end
  bool anchored = false;  // a "/" at the start or inside
  std::vector<GlobToken> tokens;
};

// The pattern of a line, none for a blank line or a comment, or the glob's error.
std::expected<std::optional<IgnorePattern>, GlobError> read_ignore_line(std::string_view line);

class IgnoreList {
  struct Compiled;

 public:
  class Builder {
   public:
    struct Options {
      // Also compile the expressions that let `verdict_with_parents` ask all levels of a path
      // in one pass; without them it asks level by level. Lists that are only asked for the
      // path itself (a walk's ignore files) save their compile time and memory.
      bool with_parents = true;
      // A pattern whose expression would compile to more instructions than this (estimated
      // by `expression_cost`) is matched directly, not in a set; 0 matches every pattern
      // that no table serves directly. The answers are the same either way.
      std::size_t direct_above_cost = 96;
    };

    Builder();
    explicit Builder(Options options);
    Builder(Builder&&) noexcept;
    Builder& operator=(Builder&&) noexcept;
    ~Builder();

    // Adds one line; a line that is refused adds nothing and the next can still be added. The
    // line is filed in its table or turned into its expression at once, so that a long list
    // never holds the parsed form of all its lines.
    std::expected<void, GlobError> add_line(std::string_view line);
    // The list of the lines added, in order.
    std::expected<IgnoreList, GlobError> build() &&;

   private:
    Options options_;
    std::unique_ptr<Compiled> compiled_;
    std::vector<std::string> expressions_;
    std::vector<std::string> reach_expressions_;
  };

  IgnoreList(IgnoreList&&) noexcept;
  IgnoreList& operator=(IgnoreList&&) noexcept;
  ~IgnoreList();

  // The number of patterns (blank lines and comments are none).
  std::size_t size() const;
  bool empty() const { return size() == 0; }

  // The verdict of the last pattern that matches the path itself; a folder-only pattern
  // matches only when `is_dir`.
  Verdict verdict(std::string_view path, bool is_dir) const;
  // The verdict for the path itself (a folder when `is_dir`) or, when no pattern matches it, for
  // the nearest folder above it that some pattern matches (as a folder).
  Verdict verdict_with_parents(std::string_view path, bool is_dir = false) const;

 private:
  explicit IgnoreList(std::unique_ptr<const Compiled> compiled);
  std::unique_ptr<const Compiled> compiled_;
};

// One list of a stack of ignore files: the folder it belongs to, relative to the walk's root
// ("" for the root itself), and the list.
struct IgnoreLayer {
  std::string_view folder;
  const IgnoreList* list = nullptr;
};

// The verdict of a stack of lists, given from the weakest to the strongest (for a walk: the
// global excludes file, the repository's exclude file, then each folder's files from the root
// down): the strongest layer whose folder holds the path and that has a verdict decides, the
// path being made relative to that layer's folder.
Verdict layered_verdict(std::span<const IgnoreLayer> layers, std::string_view path, bool is_dir);

}  // namespace platform::glob

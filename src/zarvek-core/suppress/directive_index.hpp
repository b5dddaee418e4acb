// The resolved directives of one document, found by where they take part: the "ignore-file"
// ones for every finding, the line ones by their line, each by the canonical id of every rule it
// names. A finding is tested against the few names of its rule on its lines, not against every
// directive of the file, so a generated file with a directive on each of its many lines costs
// its findings, not their product with the directives.
//
// Ownership: refers to the directives it was built from, which must outlive it and stay where
// they are; marks their names as used. Not thread-safe: one scan of one document uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zarvek-core/diagnostic.hpp"
#include "zarvek-core/suppress/directives.hpp"

namespace zarvek_core {

class DirectiveIndex {
 public:
  // `directives` resolved: their names' canonical ids, their lines and own-line marks set.
  explicit DirectiveIndex(std::vector<SuppressionDirective>& directives);
  DirectiveIndex(const DirectiveIndex&) = delete;
  DirectiveIndex& operator=(const DirectiveIndex&) = delete;

 private:
  friend bool directive_matches(DirectiveIndex& directives, const Diagnostic& finding, bool line_rule,
                                std::uint64_t line_a, std::uint64_t line_b);

  // Where a directive takes part: for every finding ("ignore-file"), for the findings whose
  // line to silence is its line ("ignore" and "noqa"), and, for "norvel-ignore", for those that
  // begin or end on its line, or begin on the next one when it stands on a line of its own.
  enum class Place : std::uint8_t { File, Line, NorvelLine, NorvelAbove };
  struct Key {
    Place place;
    std::uint64_t line;  // 0 for `File`; the line of the findings for `NorvelAbove`
    std::string_view rule;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  // The names of one rule at one place, and whether they are all marked used already.
  struct Names {
    std::vector<DirectiveRule*> names;
    bool marked = false;
  };

  // Marks the names at `key` used; whether there are any.
  bool take(Place place, std::uint64_t line, std::string_view rule);

  std::unordered_map<Key, Names, KeyHash> names_;
};

// Whether a directive suppresses the finding; marks every name through which one does as used.
// With the line rule off (a file-level finding) only "ignore-file" directives take part;
// `line_a` is the line that line directives must stand on, `line_b` the finding's last line.
bool directive_matches(DirectiveIndex& directives, const Diagnostic& finding, bool line_rule, std::uint64_t line_a,
                       std::uint64_t line_b);

}  // namespace zarvek_core

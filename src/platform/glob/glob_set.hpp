// A set of path globs of the rule-document kind, matched as one: a path is in the set when
// any glob matches the whole of it. In these globs `*`, `?` and classes also match "/", "**"
// standing alone between separators spans folders, "\" escapes, and each glob can be made
// case-insensitive. Built once, then only read; safe to match from many threads at once.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/glob/glob_syntax.hpp"
#include "platform/regex/regex_set.hpp"

namespace platform::glob {

class GlobSet {
 public:
  class Builder {
   public:
    // Adds one glob; a glob that does not parse is refused with its error and adds nothing.
    std::expected<void, GlobError> add(std::string_view glob, bool case_insensitive = false);
    std::expected<GlobSet, GlobError> build() &&;

   private:
    std::vector<std::string> expressions_;
  };

  std::size_t size() const { return expressions_ ? expressions_->size() : 0; }
  bool empty() const { return size() == 0; }
  // Whether some glob matches the whole path; an empty set matches nothing.
  bool is_match(std::string_view path) const;

 private:
  explicit GlobSet(std::optional<regex::RegexSet> expressions) : expressions_(std::move(expressions)) {}
  std::optional<regex::RegexSet> expressions_;
};

}  // namespace platform::glob

// Replacing every match of a rule regular expression in a text, with the replacement syntax of
// the rule language: `$name` and `$number` (the longest run of letters, digits and `_` after
// the `$`; digits alone make a group number), `${name}` to delimit a name, and `$$` for a
// literal `$`. RE2 has no such expansion (it writes groups as `\1`), so it is done here.
#pragma once

#include <string>
#include <string_view>

#include "platform/regex/regex.hpp"

namespace platform::regex {

// Every leftmost-first, non-overlapping match of `regex` in `text`, left to right, replaced by
// the expansion of `by`; an empty match right where the previous match ended is not used. A
// `$` that starts no reference stands for itself; a group that does not exist or took no part
// in the match expands to nothing. Without a match the text comes back unchanged.
std::string replace_all(const Regex& regex, std::string_view text, std::string_view by);

}  // namespace platform::regex

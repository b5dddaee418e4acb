// The comment forms of each language, as far as the token chains need them: where a comment
// that starts at an offset ends, and where the comments that end at an offset may start. A chain
// passes over comments between two of its tokens, so every form that can sit between two tokens
// of a language is listed; over-counting a form only makes chains easier to satisfy.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvel-language/support_lang.hpp"
#include "zarvek-norvel/text_occurrences.hpp"

namespace zarvek_norvel {

struct CommentSyntax {
  std::vector<std::string> line_markers;  // each opens a comment that runs to the end of the line
  std::optional<std::string> block_open;
  std::string block_close;      // present exactly when `block_open` is
  bool block_nests = false;     // Rust, Haskell: block comments nest
  bool long_brackets = false;   // Lua: "--[[ … ]]", "--[==[ … ]==]"
  bool line_continues = false;  // C: a line comment goes on past a line that ends in "\"
};

CommentSyntax comment_syntax_of(norvel_language::SupportLang lang);

// Appends the offsets at which a comment that starts exactly at `offset` may end; none when no
// comment starts there. An unclosed block comment runs to the end of the text. A line comment
// ends at the first line feed, or sooner where a grammar ends it at a carriage return or at a
// Unicode line or paragraph separator, or later where a line ends in a continuing "\\": every
// such place is given, so that whichever the grammar takes is among them. False when a nested
// comment or a run of continued lines could not be settled within the search's budget: the
// caller counts whatever depended on it as satisfied.
bool comment_ends_at(const CommentSyntax& syntax, TextOccurrences& text, std::size_t offset,
                     std::vector<std::size_t>& ends);

// Appends the offsets before `end` at which a comment ending exactly at `end` may start (a
// superset: every real one is among them). False when a nested comment or a run of continued
// lines could not be settled.
bool comment_starts_ending_at(const CommentSyntax& syntax, TextOccurrences& text, std::size_t end,
                              std::vector<std::size_t>& starts);

}  // namespace zarvek_norvel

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
  std::string block_close;     // present exactly when `block_open` is
  bool block_nests = false;    // Rust, Haskell: block comments nest
  bool long_brackets = false;  // Lua: "--[[ … ]]", "--[==[ … ]==]"
};

CommentSyntax comment_syntax_of(norvel_language::SupportLang lang);

// The comment length a search cannot settle within its budget (a deeply nested comment): the
// caller counts whatever depended on it as satisfied.
inline constexpr std::size_t kCommentUnknown = static_cast<std::size_t>(-1);

// The length of the comment that starts exactly at `offset`, 0 when none does; an unclosed
// block comment runs to the end of the text. May be `kCommentUnknown`.
std::size_t comment_length_at(const CommentSyntax& syntax, TextOccurrences& text, std::size_t offset);
std::size_t comment_length_at(const CommentSyntax& syntax, std::string_view text, std::size_t offset);

// Appends the offsets before `end` at which a comment ending exactly at `end` may start (a
// superset: every real one is among them). False when a nested comment could not be settled.
bool comment_starts_ending_at(const CommentSyntax& syntax, TextOccurrences& text, std::size_t end,
                              std::vector<std::size_t>& starts);

}  // namespace zarvek_norvel

// The three comment lexers: one forward pass over a file's text that yields the byte ranges
// of its comments (without their delimiters) and of its string literals that span lines.
// Unterminated strings, templates, regular expressions and comments run to the end of the
// text; nothing here fails. Every range starts and ends on a character boundary because
// every delimiter is ASCII.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "zarvek-core/suppress/comment_style.hpp"

namespace zarvek_core {

// A byte range [start, end) of a text.
struct ByteRange {
  std::size_t start = 0;
  std::size_t end = 0;

  bool operator==(const ByteRange&) const = default;
};

struct CommentSpans {
  std::vector<ByteRange> comments;  // in text order; a line comment ends before its line break
  std::vector<ByteRange> strings;   // string literals holding a line feed, in text order
};

// "#" comments. With `triple_quotes`, ''' and """ strings are skipped as well as quoted
// ones; with `after_blank_only`, a "#" starts a comment only at the text's start or after a
// space, tab or line feed.
CommentSpans hash_comment_spans(std::string_view text, bool triple_quotes, bool after_blank_only);

// "//" and "/* */" comments of JavaScript-like text: quoted strings, template literals (with
// nested interpolations) and regular-expression literals are skipped. Whether a "/" starts a
// regular expression or is a division is read as the JavaScript statement scanner reads it, from
// the code before it (the last significant token, the word it ends, a control header's ")").
// Where that code proves neither, the text is read both ways from there until the readings meet
// again, and of that stretch only the comments and strings that every reading finds are kept: a
// comment that one reading alone sees may lie inside a regular expression, and silences nothing.
// Linear in the text: a failed regular-expression attempt is never walked twice, and a few
// readings at most go on at once (past them, nothing more is taken from the text).
CommentSpans slash_comment_spans(std::string_view text);

// "<!-- -->" comments; never records strings.
CommentSpans markup_comment_spans(std::string_view text);

// The lexer of a style with the settings that the style names.
CommentSpans comment_spans(std::string_view text, CommentStyle style);

}  // namespace zarvek_core

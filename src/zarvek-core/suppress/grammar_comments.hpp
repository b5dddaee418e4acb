// The comments of a JavaScript-family file as its language reads them: taken from the grammar's
// parse of the whole file, so that a directive counts exactly where the language has a comment
// (never inside JSX text, a template, a string or a regular expression; always after a JSX
// closing tag). Only files in which the marker prefilter found a marker come here, so the parse
// is paid by the few files that hold a directive, and a caller that parsed the whole file
// already hands its tree over instead.
//
// When the parse of the whole file is stopped (past its work budget, or a scanner state lost,
// which only a text the parser's error recovery runs away on reaches), the slash lexer's
// comments are taken instead: such a file reads as no valid program, so no reading is the
// language's, and the lexer's is the one that the file's directives were written against.
// Stateless and thread-safe; the tree handed over is only read.
#pragma once

#include <string_view>

#include "platform/text/utf8.hpp"
#include "zarvek-core/suppress/comment_spans.hpp"
#include "zarvek-norvel/language.hpp"

namespace zarvek_core {

// What a caller knows already of the grammar's whole parse of a document.
struct KnownParse {
  // A whole parse by the grammar of the document's path; used only when it was parsed from
  // exactly the document's text, so a tree of an earlier version of a buffer is passed over.
  const zarvek_norvel::ParsedSource* tree = nullptr;
  // The whole parse of the document's text was stopped: the same parse would stop again.
  bool stopped = false;
};

// The comments of a tree (the nodes "comment", "html_comment" and "hash_bang_line", each without
// its opener and closer, and a line-like comment cut at its first line terminator: LF, CR,
// U+2028 or U+2029) and its outermost template literals that hold a line feed, in text order.
CommentSpans tree_comment_spans(const zarvek_norvel::ParsedSource& parsed);

// The comments of a file of the slash style, as the suppression scan reads them: those of the
// grammar's whole parse of `text` (the known tree when it is of this text, else a parse made
// here), or the slash lexer's when that parse is stopped. `path` names a file of the slash style.
CommentSpans slash_file_comment_spans(std::string_view path, platform::Utf8View text, const KnownParse& known);

}  // namespace zarvek_core

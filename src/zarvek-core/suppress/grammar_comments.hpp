// The comments of a JavaScript-family file as its language reads them: taken from the grammar's
// parse, so that a directive counts exactly where the language has a comment (never inside JSX
// text, a template, a string or a regular expression; always after a JSX closing tag). Only
// files in which the marker prefilter found a marker come here, and only the comments that may
// hold a directive are wanted: those where a marker occurs.
//
// The statement scanner proves where statements end, and no comment or template crosses such an
// end, so the parse covers only the statements around the markers (region_choice.hpp), whose
// reading there is the whole parse's; the markers' lines, the only ones where a directive stands,
// lie in them, and so does every template that ends on such a line. Where the scanner gives up
// or that parse is not clean, the whole file is parsed, unless a caller that parsed it whole
// already hands its tree over. Nothing here depends on the switches of the structural scan.
//
// When the parse of the whole file is stopped (past its work budget, or a scanner state lost,
// which only a text the parser's error recovery runs away on reaches), the slash lexer's
// comments are taken instead: such a file reads as no valid program, so no reading is the
// language's, and the lexer's is the one that the file's directives were written against.
// Stateless and thread-safe; the tree handed over is only read.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "platform/text/utf8.hpp"
#include "zarvek-core/suppress/comment_spans.hpp"
#include "zarvek-norvel/language.hpp"

namespace zarvek_core {

// What a caller knows already of the grammar's whole parse of a document.
struct KnownParse {
  // A whole parse by the grammar of the document's path; used only when it was parsed from
  // exactly the document's text, so a tree of an earlier version of a buffer is passed over.
  // A tree without a syntax error reads every statement as a parse of that statement alone
  // would, so it stands for the parse around the markers; a tree with one stands for the whole
  // parse only.
  const zarvek_norvel::ParsedSource* tree = nullptr;
  // The whole parse of the document's text was stopped: the same parse would stop again.
  bool stopped = false;
};

// What reading the comments of a file took: counted, so that a caller can tell the work from
// the text's size without timing it.
struct CommentParse {
  // The bytes that the grammar parsed for the comments: none when no comment was wanted, a tree
  // was handed over, or the lexer read them.
  std::size_t bytes = 0;
  // The comments came from a parse of the statements around the markers.
  bool regions = false;
  // The system refused memory to the grammar's whole parse: the lexer read the comments.
  bool refused_memory = false;
};

// The comments of a tree (the nodes "comment", "html_comment" and "hash_bang_line", each without
// its opener and closer, and a line-like comment cut at its first line terminator: LF, CR,
// U+2028 or U+2029) and its outermost template literals that hold a line feed, in text order.
CommentSpans tree_comment_spans(const zarvek_norvel::ParsedSource& parsed);

// The comments of a file of the slash style, as the suppression scan reads them, where any of
// `markers` occurs: those of the grammar's parse around the markers, else of its whole parse (the
// known tree when it is of this text, else a parse made here), or the slash lexer's when that parse
// is stopped (the parse around the markers gives way to the whole parse where the system refuses it
// memory, as where it is not clean); and the multi-line templates of the same reading. Every
// comment and template of the result is one of the whole parse's (the lexer's, when that parse is
// stopped), and every one of those that holds a marker, or ends on a line that holds one, is there.
// No marker in the text: nothing, unparsed. `path` names a file of the slash style. What the
// reading took is set in `parse` when it is given.
CommentSpans slash_file_comment_spans(std::string_view path, platform::Utf8View text, const KnownParse& known,
                                      std::span<const std::string_view> markers, CommentParse* parse = nullptr);

}  // namespace zarvek_core

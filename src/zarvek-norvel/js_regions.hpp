// The statement scanner of JavaScript, TypeScript and TSX: one byte pass that cuts a range of a
// text into statement regions without parsing it, following strings, templates, comments,
// regular expressions and brackets. It never fails; text it cannot follow makes the scan suspect.
//
// A cut is made only where the text before it proves that a statement ended, never because the
// line before seems not to go on: the grammars carry a statement across a line break after every
// keyword that takes an operand (`typeof`, `new`, `in`, `throw`, `else`, `do`, `return`, `yield`,
// `extends`...), so no list of continuing tokens is ever complete. Every cut lies at a line start
// (after a line feed; a lone carriage return or a line separator ends a line for the grammars, but
// no cut is made there) in code (outside strings, templates, comments, regular expressions and
// JSX) with no bracket open at the level of the range's statements, and is one of these:
// - The start of the range, or a line with nothing but white space and comments before it in the
//   range.
// - After a ";" of that level. Loop headers and type members hold their ";" inside brackets, so
//   there a ";" ends a statement (perhaps an empty one). A statement goes on past it only with
//   `else` (an `if` whose branch it ended) or `while` (a `do` whose body it ended): top-level
//   scans cut only before a declaration word or a decorator, nested scans never before those two.
// - After a "}" of that level. Brackets are matched by kind, and one of another kind than the
//   bracket it would close makes the scan suspect, so this "}" closes a "{" of that level: a
//   block, a body, an object or a type, complete. A statement goes on past it only with an
//   operator or punctuation, a clause (`else`, `catch`, `finally`, `while`) or one of the words
//   that join what comes before to what follows (`in`, `of`, `instanceof`, `as`, `satisfies`,
//   `extends`, `from`): top-level scans cut only before a declaration word or a decorator, which
//   no expression goes on with, so the grammar ends the statement before it; nested scans not
//   before a line that starts with one of those words or with no word at all.
// - Top-level scans, at column 0 after the body of a function or class declaration that began a
//   statement: its own body (the first top-level block after its first line), closed by the last
//   byte before the line or followed only by a ";". A declaration is no expression, yet the
//   grammars read one as a function or class expression when the next line goes on with an
//   operator or punctuation (`.x`, `, y`, `&& z`, `in o`): after the "}" the line must start with
//   a word that joins nothing, after the ";" with anything. Only a named declaration: an anonymous
//   `export default function` or `class` is an expression, which a call on the next line goes on
//   with.
// - Nested scans of a switch body: a region runs from one label to the next, so a label line
//   after a ";", a "}" or the ":" of a label (`case` and `default` never go on with anything).
// A word is read up to the first white space of the grammars (a no-break space, a line
// separator), and a line that starts with such white space has none.
//
// A "/" opens a regular expression where the text before it proves that an expression starts
// (after punctuation and operators, after a keyword that the grammar lets an expression follow and
// that is never a name, after the ")" of an `if`, `for`, `for await`, `while` or `with` header),
// and divides where it proves that one ended (after a name, a literal, a "]"). Elsewhere (a word
// that may be a name, a ")" or "}" whose bracket the text does not tell, "++", a line break where
// a statement may end...) the scan reads it both ways: when the regular expression would hide
// from the division reading something that changes the scan (a quote, a backtick, a slash or a
// comment opener, a bracket), the scan gives up.
//
// JavaScript and TSX read a "<" where an expression may start (but after `extends`, which in TSX
// begins a type) as the start of a JSX element (and give up where the text does not prove which), whose text is no
// code: quotes, backticks, slashes and semicolons in it are text, and only "<" and "{" mean anything there. The scanner
// follows the elements, their attributes and the expressions in braces within them to the end of the outermost element,
// cutting nothing on the way; what it cannot follow as the grammar does (type arguments of a tag other than names, a
// TSX generic arrow function such as `<T,>` or
// `<T extends U>`, a call signature of a generic type) makes the scan suspect.
//
// A text the scan cannot read as the grammar does makes it suspect, and the file is parsed whole:
// a bracket without its match or of another kind, an unclosed template or block comment, an HTML
// comment, JSX it cannot follow, a "/" or "<" whose two readings part.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zarvek-norvel/expression_words.hpp"
#include "zarvek-norvel/parse_region.hpp"

namespace zarvek_norvel {

// Top-level scans (`nested` false) open a region at each declaration and give each region the
// last top-level block of its statement as `body`; nested scans (the statements inside a block
// body) open a region after each line that ends a statement with ";" or "}". Looks a few bytes
// past `range_end` (a word or a comment opener that starts before it), never past the text.
RegionScan js_regions(std::string_view text, std::size_t range_start, std::size_t range_end, std::size_t start_row,
                      bool nested, JsDialect dialect);

// Whether the line at `position` begins with a word at which a top-level scan opens a statement
// after one that ended (a declaration word or a decorator). No statement goes on with such a
// word, so whatever statement ends before it, the grammar reads the same from there on. A
// region of a top-level scan that begins otherwise follows a declaration that it cannot be read
// apart from.
bool begins_with_statement_word(std::string_view text, std::size_t position);

// The blocks of a range, read in one pass of the same scanner, so that narrowing into blocks
// within blocks never scans a level again: every "{" of code with its "}", the block around it,
// and, for a block whose "{" ends its line and whose "}" begins its own, the statements of the
// lines in between as a nested scan of those lines cuts them. Made for one range and the hits
// within it; read-only afterwards.
class JsBlocks {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  struct Block {
    std::size_t open = 0;
    std::size_t close = kNone;       // the "}", kNone when the range ends first
    std::size_t parent = kNone;      // the block around it
    std::size_t first_line = kNone;  // after the line feed that ends the "{" line, when only
                                     // spaces, tabs and a carriage return follow the "{"
    std::size_t last_line = kNone;   // the start of the "}" line, when only spaces and tabs
                                     // precede the "}" and it lies after the first line
    std::size_t first_row = 0;
    std::size_t last_row = 0;
  };

  // `hits` ascending; those within the range are the ones `enclosing_block` can be asked about.
  JsBlocks(std::string_view text, std::size_t range_start, std::size_t range_end, std::size_t start_row,
           std::span<const std::size_t> hits, JsDialect dialect);

  std::size_t size() const { return blocks_.size(); }
  // The pass could not read the range as the grammar does: its blocks are not to be used.
  bool suspect() const { return suspect_; }
  const Block& block(std::size_t index) const { return blocks_[index]; }

  // The block whose "{" is at `open`, if any.
  std::optional<std::size_t> block_opening_at(std::size_t open) const;

  // The outermost block within [start, end) whose lines (strictly between the "{" line and the
  // "}" line) hold every offset from `first` to `last`; `first` must be one of the hits. Each
  // block passed on the way out from the hit takes one of `steps_left`: none when they run out
  // first.
  std::optional<std::size_t> enclosing_block(std::size_t start, std::size_t end, std::size_t first, std::size_t last,
                                             std::size_t& steps_left) const;

  // The statement regions of a block's lines, as `js_regions` of them with `nested` true gives
  // them; none unless the block has both a first and a last line.
  std::optional<std::vector<ParseRegion>> statements(std::size_t block) const;

 private:
  std::vector<Block> blocks_;                  // in the order of their "{"
  std::vector<StatementStart> starts_;         // the blocks' statement starts, block by block
  std::vector<std::size_t> starts_begin_;      // per block, its first entry in `starts_`; one more at the end
  std::vector<std::size_t> hits_;              // the hits within the range
  std::vector<std::size_t> innermost_at_hit_;  // per hit, the innermost block open there, or kNone
  bool suspect_ = false;
};

}  // namespace zarvek_norvel

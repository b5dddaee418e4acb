// Where an expression may start in the JavaScript family, read from the text before a position:
// the keywords that the grammars let an expression follow, the control headers whose ")" a
// statement follows, and the decision that rests on them, whether a "/" opens a regular
// expression or divides. The statement scanner and the suppression comment lexer both ask here,
// so that they read every "/" alike.
//
// Pure functions over constant tables: safe to call from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace zarvek_norvel {

// Which grammar of the family reads the text. It decides two things that the bytes do not show:
// whether a "<" where an expression may start opens a JSX element (in JavaScript and TSX; in
// TypeScript it opens a type assertion), and which words an expression may follow (TypeScript
// and TSX add parameter modifiers and `using` to those of JavaScript, so either of them gives
// the widest set).
enum class JsDialect { JavaScript, TypeScript, Tsx };

// Whether the grammar of `dialect` lets an expression directly follow the keyword `word`.
bool expression_follows_word(std::string_view word, JsDialect dialect);

// The word that the byte at `end` of `text` ends, when it is no longer than the longest keyword
// an expression or a control header may follow and no property name (after a "."): empty
// otherwise, and when that byte is no word byte. Reads at most a dozen bytes.
std::string_view keyword_ending_at(std::string_view text, std::size_t end);

// Whether a "(" opens the header of an `if`, `for`, `for await`, `while` or `with`, whose ")" a
// statement, and so an expression, may follow; `last` is the last significant byte before the
// "(", `before_word` the significant byte before the word that `last` ends (white space and
// comments may stand between `for` and `await`).
bool opens_control_header(std::string_view text, std::size_t last, std::optional<std::size_t> before_word);

// What is known of the code before a position, beyond its bytes.
struct CodeBefore {
  std::optional<std::size_t> last;  // the last significant byte (no white space, no comment); none at the start
  bool last_divides = false;        // `last` is a "/" that divides
  bool last_closes_header = false;  // `last` is the ")" of a control header
};

// Whether an expression may start after `before`, so that a "/" there opens a regular
// expression rather than dividing: at the start; after an operator or punctuation (a "/" that
// divides and a spread's "..." among them); after a keyword that takes an operand; after the ")"
// of a control header. Not after a postfix "++", "--" or "!", nor after the "/" that ends a
// regular expression, a name, a literal, or a closing ")" or "]".
bool expression_may_start(std::string_view text, const CodeBefore& before, JsDialect dialect);

}  // namespace zarvek_norvel

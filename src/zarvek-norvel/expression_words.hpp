// Where an expression may start in the JavaScript family, read from the text before a position:
// the keywords that the grammars let an expression follow, the control headers whose ")" a
// statement follows, and the decision that rests on them, whether a "/" opens a regular
// expression or divides. The statement scanner and the suppression comment lexer both ask here,
// so that they read every "/" alike.
//
// The decision is taken only where the text proves it: after a token that the grammars allow
// only before an expression a "/" opens a regular expression, after one that can only end an
// expression it divides, and everywhere else it is unproven (a word that may be a name, a ")"
// or "}" whose bracket the text does not tell, "++", a line break that may end a statement...).
// Each caller then reads on both ways, and gives up where the two readings part.
//
// Pure functions over constant tables: safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "zarvek-norvel/parse_region.hpp"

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

// What the text proves of a question about the code: yes, no, or nothing.
enum class Proof { Yes, No, Unproven };

// Whether a "(" opens the header of an `if`, `for`, `for await`, `while` or `with`, whose ")" a
// statement, and so an expression, may follow; `last` is the last significant byte before the
// "(", `before_word` the significant byte before the word that `last` ends (white space and
// comments may stand between `for` and `await`). Unproven when that word is one the grammars
// may read otherwise than its bytes spell it (bytes from 0x80 up, an escape before it).
Proof opens_control_header(std::string_view text, std::size_t last, std::optional<std::size_t> before_word);

// What stands between the last significant byte and the position asked about: white space and
// comments that may end a statement where the grammars insert a semicolon.
struct GapBefore {
  bool line_break = false;  // a line feed, a carriage return, U+2028 or U+2029, in a comment too
  bool wide_space = false;  // a space of the grammars outside ASCII (a no-break space, U+FEFF...)
};

// Adds one gap character (white space of the grammars, ASCII or not) to `into`.
void note_gap(std::string_view gap_character, GapBefore& into);

// What is known of the code before a position, beyond its bytes.
struct CodeBefore {
  std::optional<std::size_t> last;         // the last significant byte (no white space, no comment); none at the start
  std::optional<std::size_t> before_word;  // when `last` ends a word: the significant byte before that word
  Proof last_divides = Proof::No;          // when `last` is a "/": whether it divides (or ends a regular expression)
  Proof last_closes_header = Proof::No;    // when `last` is a ")": whether it closes a control header
  bool last_ends_element = false;          // `last` is the ">" that ends a JSX element
  GapBefore gap;
  // When `last` ends an operator ("++", "--", "!"): the significant byte before that operator and
  // what lies between, which tell a prefix operator from a postfix one.
  std::optional<std::size_t> before_operator;
  GapBefore gap_before_operator;
};

// Whether `byte` goes on with the token of the significant byte `previous` right before it: a
// word byte after a word byte, and a "+" or "-" after the same.
inline bool goes_on_with(unsigned char previous, unsigned char byte) {
  if (is_region_word_byte(byte)) return is_region_word_byte(previous);
  return (byte == '+' || byte == '-') && previous == byte;
}

// Whether the byte at `at` begins a token of its own rather than going on with the significant
// byte `previous` before it. Inline: the scanners ask it for every significant byte.
inline bool begins_token(std::string_view text, std::optional<std::size_t> previous, std::size_t at) {
  return !previous || *previous + 1 != at ||
         !goes_on_with(static_cast<unsigned char>(text[*previous]), static_cast<unsigned char>(text[at]));
}

// How a "/" (or a "<", which opens a JSX element where a "/" would open a regular expression)
// after `before` reads: as the start of an expression, as an operator after one, or unproven.
enum class SlashReading { RegularExpression, Division, Unproven };

SlashReading read_slash(std::string_view text, const CodeBefore& before, JsDialect dialect);

// The same for a text whose grammar is not known: proven only when every grammar of the family
// reads it so.
SlashReading read_slash_in_any_dialect(std::string_view text, const CodeBefore& before);

// The significant bytes of the code in [from, to), which holds no comment and no string: what
// they prove before `to`. `from` is taken as the significant byte before them when none is.
CodeBefore code_before_within(std::string_view text, std::size_t from, std::size_t to);

// Where the regular expressions that a "/" would open end in one text: at the closing "/" on the
// same line (a backslash escapes a byte, a "[" opens a class that only "]" closes), or nowhere
// when a line feed or the end of the text comes first. A walk that fails marks the states it
// passed, and a later walk stops at a marked one: the failed walks of a text cost one pass in
// all, however many slashes a line holds.
class RegularExpressionEnds {
 public:
  explicit RegularExpressionEnds(std::string_view text) : text_(text) {}

  std::optional<std::size_t> end_of(std::size_t slash);

 private:
  // What the failed walks passed, per offset: bit 1 reached outside a class, bit 2 inside one.
  // Kept in pages of offsets, each made when a walk fails in it, so that a large text whose walks
  // fail on some lines pays for the pages of those lines, not for a byte of every offset.
  static constexpr std::size_t kPageBits = 12;
  std::uint8_t failed_at(std::size_t offset) const;
  void mark_failed(std::size_t offset, std::uint8_t bits);

  std::string_view text_;
  std::vector<std::unique_ptr<std::uint8_t[]>> failed_pages_;
  std::vector<std::size_t> trail_;  // offset * 2 + in-class of the current walk
};

// Whether the two readings of the "/" at `slash`, whose regular expression would end at `end`,
// leave a scan of the code in the same state after `end`: the division reading meets nothing
// between them that the other hides (a quote, a backtick, a slash or a comment opener, a bracket,
// a "<" that may open an element, "-->"), reads the "/" at `end` as a division, and no comment
// opens there. After `end` the two differ only in whether the "/" there divides.
bool slash_readings_agree(std::string_view text, std::size_t slash, std::size_t end, JsDialect dialect);

}  // namespace zarvek_norvel

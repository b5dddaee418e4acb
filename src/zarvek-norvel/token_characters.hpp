// How one language's grammar reads single characters of a file's raw text, as far as the token
// chains need it: which characters may stand between two tokens without being one (gaps), and
// where a span of the text cannot be a whole token because the grammar reads the character
// beside it into the same word (word bounds). Both answers err on the side that lets a file
// through to the parse: a character is a gap wherever the grammar may pass over it, and a span
// is cut only where the grammar surely reads it into a longer token. A wrong cut or a missing
// gap would lose a match (the prefilter would rule out a file in which the parse finds one);
// a needless bound or gap costs one parse.
//
// Read-only values: safe to use from any number of threads.
#pragma once

#include <cstddef>
#include <string_view>

#include "norvel-language/support_lang.hpp"

namespace zarvek_norvel {

// Gaps are the characters a grammar skips as white space (the ASCII blanks with the vertical tab
// and the form feed, the Unicode white space, and the zero-width marks that the JavaScript family
// and Python skip as well: a byte-order mark anywhere, the zero-width space, the word joiner, the
// old Mongolian vowel separator), and the characters outside ASCII that begin no token of the
// language, which the parser passes over as an error that a pattern match does not see (U+FFFD
// in Python, where no name may begin with it), with every byte that is not UTF-8 (the parser
// reads it as no character at all).
//
// Word bounds: two characters side by side are surely one token only where the lexer, wherever
// it stands, reads them together: after a span that is itself a word (it begins with a character
// that begins an identifier and holds only identifier characters), a character that goes on in
// an identifier; before a span, a run of identifier characters that begins with one that begins
// an identifier. Such a run is not trusted after a backslash (the escape `\x41` of a string is
// followed by a new token), when it begins with a digit or follows a digit and a "." (the number
// tokens `0x1f`, `1e5`, `1.e5` end where the letters go on), nor when it is longer than can be
// looked at cheaply. Characters outside ASCII count as the grammar's identifier rule reads them.
class TokenCharacters {
 public:
  // Those of a grammar not settled here: every character outside ASCII may be a gap, and every
  // span is bounded.
  TokenCharacters() = default;
  // Those of `lang`'s grammar. A grammar that lexes its keywords and names apart from one
  // identifier rule reads no sure words (a keyword may end wherever the token of the moment
  // ends), and of such a grammar, as of one whose names are not settled here, every character
  // outside ASCII counts as a gap.
  static TokenCharacters of(norvel_language::SupportLang lang);

  // The length of the run of white space that starts at `at`, and of the one that ends at `end`.
  std::size_t white_run_from(std::string_view text, std::size_t at) const;
  std::size_t white_run_before(std::string_view text, std::size_t end) const;

  // The length of the character that starts at `at` (< size), and of the one that ends at
  // `end` (> 0), when it begins no token and is no white space; 0 otherwise. Each is a step of
  // its own: a token may begin right after it.
  std::size_t skipped_at(std::string_view text, std::size_t at) const;
  std::size_t skipped_before(std::string_view text, std::size_t end) const;

  // Whether the non-empty span [start, end) of `text` may be a whole token of the grammar:
  // false only when the character before it or the one after it surely runs into it.
  bool is_word_bounded(std::string_view text, std::size_t start, std::size_t end) const;

 private:
  // The identifier characters outside ASCII (ASCII letters, digits and "_" are one word in
  // every grammar that reads words).
  enum class Identifiers {
    None,        // the grammar reads no sure words: no span is ever cut
    AsciiOnly,   // no character outside ASCII is counted (Bash)
    Xid,         // XID_Start, then XID_Continue (Python, Go, Rust, C)
    Java,        // the same, and U+00A2 after the first character
    JavaScript,  // every character but white space (the JavaScript family)
    Lua,         // every character but white space and controls
  };
  explicit TokenCharacters(Identifiers identifiers) : identifiers_(identifiers) {}

  bool is_skipped(char32_t code_point) const;
  bool begins_identifier(char32_t code_point) const;
  bool goes_on_in_identifier(char32_t code_point) const;
  bool runs_into_start(std::string_view text, std::size_t start) const;
  bool runs_into_end(std::string_view text, std::size_t start, std::size_t end) const;

  Identifiers identifiers_ = Identifiers::None;
};

}  // namespace zarvek_norvel

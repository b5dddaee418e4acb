// Which tokens of a grammar the parser may insert, zero-width, as missing. When a parse meets an
// error, tree-sitter tries each token that would let it go on: one whose shift leads to a state
// that reduces, that is, a token that can end a rule (closing brackets, ";", "end", and also
// "return" or "pass" where a statement may consist of them alone). A pattern's anonymous token
// matches by its kind, so a missing one matches it too: token chains must not require such a
// token (the JavaScript "foo(1;" matches `foo(1)`).
//
// The answer is read from the grammar's parse table through the public API, per token when it is
// first asked for: a token qualifies when shifting it in some state leads to a state where some
// lookahead has no shift, which is a reduction. Used while a rule set is built, by one thread.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "norvel-language/parsers.hpp"

namespace zarvek_norvel {

class MissingTokens {
 public:
  explicit MissingTokens(norvel_language::SupportLang lang);

  // Whether the parser may insert the grammar symbol `symbol` as a missing token.
  bool may_be_missing(std::uint16_t symbol);

 private:
  bool state_reduces(std::uint16_t state);

  norvel_language::LanguageHandle grammar_;
  std::unordered_map<std::uint16_t, bool> by_symbol_;
  std::vector<std::int8_t> reduces_;  // per state: 0 not yet known, 1 reduces, -1 does not
};

}  // namespace zarvek_norvel

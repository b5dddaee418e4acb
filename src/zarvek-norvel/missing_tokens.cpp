// Missing tokens from the parse table.
#include "zarvek-norvel/missing_tokens.hpp"

#include <tree_sitter/api.h>

namespace zarvek_norvel {

MissingTokens::MissingTokens(norvel_language::SupportLang lang)
    : grammar_(norvel_language::ts_language_of(lang)), reduces_(ts_language_state_count(grammar_.get()), 0) {}

bool MissingTokens::may_be_missing(std::uint16_t symbol) {
  if (const auto known = by_symbol_.find(symbol); known != by_symbol_.end()) return known->second;
  const TSLanguage* language = grammar_.get();
  const auto states = static_cast<std::uint16_t>(reduces_.size());
  bool missing = false;
  // the parser's own test: a state whose shift of the token leads elsewhere, to a state that
  // reduces on some lookahead (state 0 is the error state)
  for (std::uint16_t state = 1; state < states && !missing; ++state) {
    const TSStateId next = ts_language_next_state(language, state, symbol);
    if (next == 0 || next == state) continue;
    missing = state_reduces(next);
  }
  by_symbol_.emplace(symbol, missing);
  return missing;
}

// A lookahead that the state accepts without a shift is reduced on (for a token, the next state
// is that of its shift, and 0 for any other action).
bool MissingTokens::state_reduces(std::uint16_t state) {
  std::int8_t& known = reduces_[state];
  if (known != 0) return known > 0;
  const TSLanguage* language = grammar_.get();
  TSLookaheadIterator* lookaheads = ts_lookahead_iterator_new(language, state);
  bool reduces = false;
  while (!reduces && lookaheads != nullptr && ts_lookahead_iterator_next(lookaheads)) {
    const TSSymbol lookahead = ts_lookahead_iterator_current_symbol(lookaheads);
    reduces = ts_language_next_state(language, state, lookahead) == 0;
  }
  if (lookaheads != nullptr) ts_lookahead_iterator_delete(lookaheads);
  known = reduces ? 1 : -1;
  return reduces;
}

}  // namespace zarvek_norvel

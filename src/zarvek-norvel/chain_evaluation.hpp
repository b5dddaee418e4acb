// Settling every chain of a language group on one file in one pass: the anchor automaton finds
// each chain's anchor token, and each word-bounded occurrence is extended link by link,
// forwards and backwards, over the gaps the language allows (white space, comments, line
// continuations, anonymous tokens). White space is what any grammar skips (token_characters.hpp),
// so that a file saved with a byte-order mark or a no-break space never loses a match to the
// prefilter; an anchor or a link is rejected inside a longer word only where the language's
// grammar surely reads it into one.
//
// A chain counts as found at an occurrence when some placement of its links exists, not only
// the first one a search meets, so a chain never rules out a file where the pattern can match.
// Verification remembers, per file, which (link, offset) states lead to a complete chain and
// which cannot: crafted texts (a megabyte of anchor words, unclosed comments) stay linear.
// A search that cannot be settled within its budget counts as found.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

#include "zarvek-norvel/chains.hpp"

namespace zarvek_norvel {

struct ChainEvaluation {
  std::vector<bool> satisfied;  // per chain index
  // (chain index, start of the verified anchor occurrence), in the automaton's report order.
  std::vector<std::pair<std::size_t, std::size_t>> anchor_hits;
};

ChainEvaluation evaluate_chains(const ChainMatcher& matcher, std::string_view text);

}  // namespace zarvek_norvel

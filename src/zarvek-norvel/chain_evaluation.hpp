// Settling every chain of a language group on one file in one pass: the anchor automaton finds
// each chain's anchor token, and each word-bounded occurrence is extended link by link,
// forwards and backwards, over the gaps the language allows (white space, comments, line
// continuations, anonymous tokens). White space is what any grammar skips: the ASCII blanks with
// the vertical tab and the form feed, the Unicode white space, and the zero-width marks such as
// the byte-order mark, so that a file saved with one never loses a match to the prefilter.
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

// Whether the non-empty span [start, end) of `text` does not cut a word (word characters: ASCII
// letters and digits, "_", and every character outside ASCII but those a grammar skips as white
// space, such as a no-break space or a byte-order mark).
bool is_word_bounded(std::string_view text, std::size_t start, std::size_t end);

}  // namespace zarvek_norvel

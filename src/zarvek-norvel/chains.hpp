// Token chains: runs of consecutive tokens of a structural pattern, cut at meta-variables, that a
// file must hold in the same order with nothing between two of them but white space, comments,
// line continuations and anonymous tokens of the grammar. A token that the parser may insert as
// missing (closing brackets, ";" and the like: missing_tokens.hpp) is never required. `ChainMatcher` keeps the chains
// of one language group with the tables that settle them on a file: the grammar's anonymous tokens by first and last
// byte, the comment forms, the gap and word characters, and the automaton over every chain's anchor token.
//
// A matcher is filled while the rule set is built (one thread), then finished and only read:
// any number of threads may evaluate files with it at once (`evaluate_chains`, chain_evaluation.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "norvel-config/norvel_rule.hpp"
#include "norvel-core/parsed_leaves.hpp"
#include "norvel-language/support_lang.hpp"
#include "platform/regex/literal_automaton.hpp"
#include "zarvek-norvel/comment_syntax.hpp"
#include "zarvek-norvel/missing_tokens.hpp"
#include "zarvek-norvel/token_characters.hpp"

struct TSLanguage;

namespace zarvek_norvel {

struct Chain {
  std::vector<std::string> links;  // non-empty token texts in pattern order
  std::size_t anchor = 0;          // the first link holding an ASCII letter or digit
  friend bool operator==(const Chain&, const Chain&) = default;
};

struct ChainMatcher {
  std::vector<Chain> chains;  // a chain's position is its chain index
  // The grammar's anonymous token names by first and by last byte, each list ascending.
  std::array<std::vector<std::string>, 256> tokens_by_first_byte;
  std::array<std::vector<std::string>, 256> tokens_by_last_byte;
  // One pattern per chain (its anchor link), pattern id = chain index; set by `finish_chain_matcher`.
  std::optional<platform::regex::LiteralAutomaton> anchor_automaton;
  CommentSyntax comment_syntax;
  TokenCharacters token_characters;  // the gaps of the grammar, and where a link cannot be a whole token
  norvel_language::SupportLang pattern_language = norvel_language::SupportLang::JavaScript;
  // While chains are cut: which of the grammar's tokens may be missing, settled per token (shared
  // by copies of the matcher under construction, dropped when it is finished).
  std::shared_ptr<MissingTokens> missing_tokens;
  // While chains are interned: each chain's index under the hash of its content, so that an
  // intern costs one lookup however many chains the group holds (dropped when it is finished).
  std::unordered_multimap<std::size_t, std::size_t> chains_by_hash;
  // While chains are cut: the parses of the group's patterns, taken from the built patterns and
  // found by their prepared text, so that cutting a pattern needs no parse of its own (dropped
  // when it is finished).
  std::unordered_map<std::string_view, std::shared_ptr<const norvel_core::ParsedLeaves>> pattern_leaves;
  // The chains compared whole with a chain being interned, over the matcher's life: one for each
  // intern of a chain already held, and one for each chain that merely shares a hash.
  std::uint64_t chain_comparisons = 0;
};

// The names of the grammar's anonymous node kinds that are non-empty and hold no white space,
// in symbol order (duplicates possible).
std::vector<std::string> anonymous_kind_names(const TSLanguage* language);

// A matcher with the token tables and comment forms of `lang` (which has a grammar), no chains.
ChainMatcher start_chain_matcher(norvel_language::SupportLang lang);

// The matcher with its anchor automaton; none when it holds no chain.
std::optional<ChainMatcher> finish_chain_matcher(ChainMatcher matcher);

// The index of the chain equal to `chain`, appended when there is none.
std::size_t intern_chain(ChainMatcher& matcher, Chain chain);

// Takes the parses kept by the patterns of `rule` and its sub-rules into the matcher's
// `pattern_leaves` (the arguments of utility calls, shared, keep theirs).
void take_pattern_leaves(ChainMatcher& matcher, norvel_config::NorvelRule& rule);

// The indices of the chains of a pattern text in order (repeats possible), interning new ones;
// empty when the pattern's parse has an error or no run holds a letter or digit. Meta-variables
// break runs, also where the grammar splits one into its sigil and its name. A token that may be
// missing is left out; one of them that no gap step passes over breaks its run. The pattern is
// parsed unless the matcher holds the leaves of its parse.
std::vector<std::size_t> chains_of_pattern(ChainMatcher& matcher, std::string_view pattern);

}  // namespace zarvek_norvel

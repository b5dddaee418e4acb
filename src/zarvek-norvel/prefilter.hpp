// Prefilter requirements: what a structural rule requires of a file's raw text before anything
// is parsed (`PrefilterNode`: literals that must occur, expressions that must match, token
// chains that must appear, joined by all/any), how it is derived from a rule's JSON view, tested
// on one file (`prefilter_matches`), and how the positions of its hits are found and the cheapest
// witness chosen (`count_hits`). Whatever cannot be bounded on the raw text is `True`, so a
// requirement rules a file out only where no match is possible.
//
// The literal and expression tables are built once per rule set and then shared read-only by
// every scanning thread; a probe and a locator belong to one file on one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/json/value.hpp"
#include "platform/regex/regex.hpp"
#include "platform/text/substring_search.hpp"
#include "zarvek-norvel/chain_evaluation.hpp"
#include "zarvek-norvel/chains.hpp"

namespace zarvek_norvel {

// A leaf's entry in its table, resolved when the rule set is built; `kNoSlot` until then, and
// for a text the table could not take (a refused expression): such a leaf counts as satisfied
// and its hits as unknown.
inline constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

struct PrefilterNode {
  struct True {
    friend bool operator==(const True&, const True&) = default;
  };
  struct Literal {
    std::string text;  // never empty
    std::size_t slot = kNoSlot;
    friend bool operator==(const Literal& a, const Literal& b) { return a.text == b.text; }
  };
  struct Regex {
    std::string pattern;
    std::size_t slot = kNoSlot;
    friend bool operator==(const Regex& a, const Regex& b) { return a.pattern == b.pattern; }
  };
  struct Chain {
    std::size_t index;  // into the language group's `ChainMatcher::chains`
    friend bool operator==(const Chain&, const Chain&) = default;
  };
  struct All {
    std::vector<PrefilterNode> children;
    friend bool operator==(const All&, const All&) = default;
  };
  struct Any {
    std::vector<PrefilterNode> children;
    friend bool operator==(const Any&, const Any&) = default;
  };

  std::variant<True, Literal, Regex, Chain, All, Any> value;

  bool is_true() const { return std::holds_alternative<True>(value); }
  friend bool operator==(const PrefilterNode&, const PrefilterNode&) = default;
};

// The set-wide tables of literal searchers and compiled expressions, one entry per distinct text.
class PrefilterTables {
 public:
  // The entry of a text, added (searcher built, expression compiled) when it is new.
  std::size_t add_literal(const std::string& text);
  // kNoSlot when the expression does not compile.
  std::size_t add_regex(const std::string& pattern);
  // Sets the slot of every leaf whose text the tables hold.
  void bind(PrefilterNode& requirement) const;

  std::size_t literal_count() const { return literals_.size(); }
  std::size_t regex_count() const { return regexes_.size(); }
  const platform::SubstringSearcher& literal(std::size_t slot) const { return literals_[slot]; }
  const platform::regex::Regex& regex(std::size_t slot) const { return regexes_[slot]; }

 private:
  std::vector<platform::SubstringSearcher> literals_;
  std::vector<platform::regex::Regex> regexes_;
  std::unordered_map<std::string, std::size_t> literal_slots_;
  std::unordered_map<std::string, std::size_t> regex_slots_;  // kNoSlot for a refused pattern
};

// What a file's raw text has been found to hold, settled lazily and at most once per leaf.
struct PrefilterProbe {
  PrefilterProbe(const PrefilterTables& tables, const ChainMatcher* chain_matcher, std::string_view file_text)
      : tables(tables), chain_matcher(chain_matcher), file_text(file_text) {}

  const PrefilterTables& tables;
  const ChainMatcher* chain_matcher;  // the file's language group's; none when it has none
  std::string_view file_text;
  std::optional<ChainEvaluation> chain_evaluation;
  std::vector<std::int8_t> literal_memo;  // per slot: -1 unknown, 0 absent, 1 present
  std::vector<std::int8_t> regex_memo;
};

// Where the hits of leaves start, each list found at most once per file.
struct HitLocator {
  HitLocator(const PrefilterTables& tables, std::string_view file_text, std::vector<std::size_t> chain_hit_counts)
      : tables(tables), file_text(file_text), chain_hit_counts(std::move(chain_hit_counts)) {}

  const PrefilterTables& tables;
  std::string_view file_text;
  std::vector<std::size_t> chain_hit_counts;  // per chain: verified anchor occurrences in the file
  std::vector<std::optional<std::vector<std::size_t>>> literal_hits;  // per slot, ascending starts
  std::vector<std::optional<std::vector<std::size_t>>> regex_hits;
  bool missing = false;  // a leaf's hits could not be given

  // The hit list of a `Literal` or `Regex` leaf whose hits were located.
  const std::vector<std::size_t>& hits_of(const PrefilterNode& leaf) const;
};

// Derivation.
PrefilterNode prefilter_of_rule(ChainMatcher& chain_matcher, const platform::json::JsonValue& rule);
PrefilterNode all_of(std::vector<PrefilterNode> nodes);
// The literals of a rule regular expression: `Literal`, `Any` of literals, or `True`.
PrefilterNode prefilter_of_regex(std::string_view pattern);

// Testing.
bool prefilter_matches(const PrefilterNode& requirement, PrefilterProbe& probe);

// Hits.
std::size_t literal_hits(HitLocator& locator, const PrefilterNode& leaf);
std::size_t count_hits(const PrefilterNode& requirement, HitLocator& locator,
                       std::vector<const PrefilterNode*>& chosen);
void record_leaf_hits(HitLocator& locator, std::vector<const PrefilterNode*>& recorded, const PrefilterNode& leaf);

// Walks.
template <class Visit>
void for_each_leaf_requirement(const PrefilterNode& requirement, Visit&& visit) {
  if (const auto* all = std::get_if<PrefilterNode::All>(&requirement.value)) {
    for (const PrefilterNode& child : all->children) for_each_leaf_requirement(child, visit);
  } else if (const auto* any = std::get_if<PrefilterNode::Any>(&requirement.value)) {
    for (const PrefilterNode& child : any->children) for_each_leaf_requirement(child, visit);
  } else if (!requirement.is_true()) {
    visit(requirement);
  }
}
void collect_literal_texts(const PrefilterNode& requirement, std::vector<std::string>& texts);
void collect_regex_texts(const PrefilterNode& requirement, std::vector<std::string>& texts);
bool holds_chain(const PrefilterNode& requirement);

}  // namespace zarvek_norvel

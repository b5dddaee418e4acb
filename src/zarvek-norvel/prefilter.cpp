// Deriving, testing and locating prefilter requirements.
#include "zarvek-norvel/prefilter.hpp"

#include <algorithm>

#include "platform/regex/literals.hpp"
#include "platform/regex/parser.hpp"
#include "platform/text/utf8.hpp"

namespace zarvek_norvel {

using platform::json::JsonValue;

namespace {

// `hits_of` returns a reference, so its answer for a leaf without a list needs an object that
// outlives the call.
const std::vector<std::size_t> kNoHits;

// The members of an object in ascending byte order of their keys.
std::vector<const platform::json::JsonMember*> sorted_members(const platform::json::JsonObject& object) {
  // The pointers lead into `object`, so the result is usable only as long as that object lives and
  // is unchanged.
  std::vector<const platform::json::JsonMember*> members;
  members.reserve(object.size());
  for (const platform::json::JsonMember& member : object) members.push_back(&member);
  // The stable sort keeps members with the same key in their original order, so the result is the
  // same on every run.
  std::stable_sort(members.begin(), members.end(),
                   [](const platform::json::JsonMember* a, const platform::json::JsonMember* b) {
                     return a->key < b->key;
                   });
  return members;
}

// The requirements of the elements of an "all" or "any" value (none when it is not an array).
std::vector<PrefilterNode> element_requirements(ChainMatcher& matcher, const JsonValue& value) {
  // A value that is not an array leaves the list empty, which both `all_of` and `any_of` turn into
  // True, that is, no requirement.
  std::vector<PrefilterNode> nodes;
  if (const auto* array = value.get_if<platform::json::JsonArray>()) {
    for (const JsonValue& element : *array) nodes.push_back(prefilter_of_rule(matcher, element));
  }
  return nodes;
}

PrefilterNode any_of(std::vector<PrefilterNode> nodes) {
  // One alternative that requires nothing makes the whole choice require nothing: for "foo" or
  // True, a text without "foo" may still match through the other branch.
  if (nodes.empty() || std::any_of(nodes.begin(), nodes.end(), [](const PrefilterNode& n) { return n.is_true(); })) {
    return PrefilterNode{PrefilterNode::True{}};
  }
  if (nodes.size() == 1) return std::move(nodes.front());
  return PrefilterNode{PrefilterNode::Any{std::move(nodes)}};
}

PrefilterNode chains_requirement(ChainMatcher& matcher, std::string_view pattern) {
  std::vector<PrefilterNode> nodes;
  // The index is a position among the matcher's chains, so the requirement can only be tested with
  // the evaluation of that same matcher.
  for (const std::size_t index : chains_of_pattern(matcher, pattern)) {
    nodes.push_back(PrefilterNode{PrefilterNode::Chain{index}});
  }
  if (nodes.empty()) return PrefilterNode{PrefilterNode::True{}};
  if (nodes.size() == 1) return std::move(nodes.front());
  return PrefilterNode{PrefilterNode::All{std::move(nodes)}};
}

PrefilterNode pattern_requirement(ChainMatcher& matcher, const JsonValue& value) {
  if (const auto* text = value.get_if<std::string>()) return chains_requirement(matcher, *text);
  if (value.get_if<platform::json::JsonObject>() == nullptr) return PrefilterNode{PrefilterNode::True{}};
  const JsonValue* selector = value.find("selector");
  // A selector that is present and not null gives up on a requirement; an explicit null counts as
  // no selector.
  if (selector != nullptr && !selector->is_null()) return PrefilterNode{PrefilterNode::True{}};
  if (const JsonValue* strictness = value.find("strictness")) {
    // Only "cst" and "smart" go on to the chains of the context; another name gives True. A
    // strictness that is not a string is passed over as if it were absent.
    if (const auto* name = strictness->get_if<std::string>(); name && *name != "cst" && *name != "smart") {
      return PrefilterNode{PrefilterNode::True{}};
    }
  }
  if (const JsonValue* context = value.find("context")) {
    if (const auto* text = context->get_if<std::string>()) return chains_requirement(matcher, *text);
  }
  return PrefilterNode{PrefilterNode::True{}};
}

PrefilterNode requirement_of_key(ChainMatcher& matcher, std::string_view key, const JsonValue& value) {
  // A relation holds between nodes of one file, so whatever the related rule needs must also occur
  // somewhere in that file.
  if (key == "has" || key == "inside" || key == "follows" || key == "precedes")
    return prefilter_of_rule(matcher, value);
  if (key == "all") return all_of(element_requirements(matcher, value));
  if (key == "any") return any_of(element_requirements(matcher, value));
  if (key == "regex") {
    if (const auto* pattern = value.get_if<std::string>()) return prefilter_of_regex(*pattern);
    return PrefilterNode{PrefilterNode::True{}};
  }
  if (key == "pattern") return pattern_requirement(matcher, value);
  // Other keys add no requirement, which keeps the filter no stricter than the rule. For "not"
  // this matters most: demanding the text of the negated rule would reject the very files that
  // match.
  return PrefilterNode{PrefilterNode::True{}};
}

std::vector<std::size_t> regex_match_starts(const platform::regex::Regex& regex, std::string_view text) {
  std::vector<std::size_t> starts;
  std::optional<std::size_t> last_end;
  std::size_t from = 0;
  // The bound includes the end of the text, where an empty match is still possible. For `a*` on
  // "baa" the starts are 0 (empty) and 1; the empty match at 0 is found again and stepped over,
  // and the one at 3 ends the loop.
  while (from <= text.size()) {
    const auto match = regex.find(text, from);
    if (!match) break;
    const auto [start, end] = *match;
    if (start == end && last_end == end) {
      // an empty match right where the previous match ended is stepped over, one character on
      if (end >= text.size()) break;
      // Stepping by a whole code point keeps the next search from starting inside a multi-byte
      // character; without the step the same empty match would be found forever.
      std::size_t next = end;
      platform::next_code_point(text, next);
      from = next;
      continue;
    }
    starts.push_back(start);
    last_end = end;
    from = end;
  }
  return starts;
}

}  // namespace

std::size_t PrefilterTables::add_literal(const std::string& text) {
  // The slot is the size before insertion, and a new key appends exactly one literal, so a slot is
  // also the index into `literals_`. Adding the same text again returns the first slot.
  const auto [it, fresh] = literal_slots_.try_emplace(text, literals_.size());
  if (fresh) literals_.emplace_back(text);
  return it->second;
}

std::size_t PrefilterTables::add_regex(const std::string& pattern) {
  if (const auto it = regex_slots_.find(pattern); it != regex_slots_.end()) return it->second;
  auto compiled = platform::regex::Regex::compile(pattern);
  // A pattern that does not compile is recorded with `kNoSlot`, so it is not compiled again when
  // it is added a second time.
  std::size_t slot = kNoSlot;
  if (compiled) {
    slot = regexes_.size();
    regexes_.push_back(std::move(*compiled));
  }
  regex_slots_.emplace(pattern, slot);
  return slot;
}

void PrefilterTables::bind(PrefilterNode& requirement) const {
  // Slots are only looked up here, so the texts and patterns must be added before; a leaf bound
  // earlier than its text gets `kNoSlot` and is treated as untestable. True and Chain nodes hold
  // nothing to bind.
  std::visit(
      [&](auto& node) {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, PrefilterNode::Literal>) {
          const auto it = literal_slots_.find(node.text);
          node.slot = it == literal_slots_.end() ? kNoSlot : it->second;
        } else if constexpr (std::is_same_v<Node, PrefilterNode::Regex>) {
          const auto it = regex_slots_.find(node.pattern);
          node.slot = it == regex_slots_.end() ? kNoSlot : it->second;
        } else if constexpr (std::is_same_v<Node, PrefilterNode::All> || std::is_same_v<Node, PrefilterNode::Any>) {
          for (PrefilterNode& child : node.children) bind(child);
        }
      },
      requirement.value);
}

const std::vector<std::size_t>& HitLocator::hits_of(const PrefilterNode& leaf) const {
  // This only reads lists that `literal_hits` has filled. A leaf not yet located, and a chain,
  // give the same empty list as a leaf without hits, so the counting must come first.
  const std::optional<std::vector<std::size_t>>* list = nullptr;
  if (const auto* literal = std::get_if<PrefilterNode::Literal>(&leaf.value)) {
    if (literal->slot < literal_hits.size()) list = &literal_hits[literal->slot];
  } else if (const auto* regex = std::get_if<PrefilterNode::Regex>(&leaf.value)) {
    if (regex->slot < regex_hits.size()) list = &regex_hits[regex->slot];
  }
  return list != nullptr && *list ? **list : kNoHits;
}

PrefilterNode all_of(std::vector<PrefilterNode> nodes) {
  // A True part adds no condition to a conjunction, so True and "foo" shrink to "foo" alone, and a
  // list of nothing but True becomes True.
  std::erase_if(nodes, [](const PrefilterNode& node) { return node.is_true(); });
  if (nodes.empty()) return PrefilterNode{PrefilterNode::True{}};
  if (nodes.size() == 1) return std::move(nodes.front());
  return PrefilterNode{PrefilterNode::All{std::move(nodes)}};
}

PrefilterNode prefilter_of_regex(std::string_view pattern) {
  auto ast = platform::regex::parse_regex(pattern);
  if (!ast) return PrefilterNode{PrefilterNode::True{}};
  // A match has to begin with one of these literals, so prefixes "foo" and "bar" become Any of the
  // two. When no such set is known, the regex requires nothing.
  const auto literals = platform::regex::prefix_literals(*ast);
  if (!literals || literals->empty()) return PrefilterNode{PrefilterNode::True{}};
  std::vector<PrefilterNode> nodes;
  for (const platform::regex::PrefixLiteral& literal : *literals) {
    // Every text contains the empty string, so one empty prefix makes the whole choice meaningless
    // as a filter.
    if (literal.bytes.empty()) return PrefilterNode{PrefilterNode::True{}};
    nodes.push_back(PrefilterNode{PrefilterNode::Literal{platform::utf8_lossy(literal.bytes)}});
  }
  if (nodes.size() == 1) return std::move(nodes.front());
  return PrefilterNode{PrefilterNode::Any{std::move(nodes)}};
}

PrefilterNode prefilter_of_rule(ChainMatcher& chain_matcher, const JsonValue& rule) {
  const auto* object = rule.get_if<platform::json::JsonObject>();
  if (object == nullptr) return PrefilterNode{PrefilterNode::True{}};
  std::vector<PrefilterNode> parts;
  // Every key of a rule object must hold, so the parts are joined by `all_of`; nested rules come
  // back here through `requirement_of_key`. Visiting keys in sorted order makes the tree
  // independent of the order they were written in.
  for (const platform::json::JsonMember* member : sorted_members(*object)) {
    parts.push_back(requirement_of_key(chain_matcher, member->key, member->value));
  }
  return all_of(std::move(parts));
}

// False means that the text lacks something the rule needs; true means only that the rule may
// match. All and Any stop at the first child that decides them, so later leaves may never be
// searched.
bool prefilter_matches(const PrefilterNode& requirement, PrefilterProbe& probe) {
  return std::visit(
      [&](const auto& node) -> bool {
        using Node = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<Node, PrefilterNode::True>) {
          return true;
        } else if constexpr (std::is_same_v<Node, PrefilterNode::All>) {
          return std::all_of(node.children.begin(), node.children.end(),
                             [&](const PrefilterNode& child) { return prefilter_matches(child, probe); });
        } else if constexpr (std::is_same_v<Node, PrefilterNode::Any>) {
          return std::any_of(node.children.begin(), node.children.end(),
                             [&](const PrefilterNode& child) { return prefilter_matches(child, probe); });
        } else if constexpr (std::is_same_v<Node, PrefilterNode::Literal>) {
          // A leaf without a slot cannot be tested, so it passes rather than rule out a file.
          if (node.slot == kNoSlot) return true;
          // The memo is sized at first use, after which -1 is not yet searched, 0 absent and 1
          // present. Requirements tested with one probe share it, so a probe must stay with one
          // text and one set of tables.
          if (probe.literal_memo.empty()) probe.literal_memo.assign(probe.tables.literal_count(), -1);
          std::int8_t& memo = probe.literal_memo[node.slot];
          if (memo < 0) memo = probe.tables.literal(node.slot).find(probe.file_text).has_value();
          return memo > 0;
        } else if constexpr (std::is_same_v<Node, PrefilterNode::Regex>) {
          if (node.slot == kNoSlot) return true;
          if (probe.regex_memo.empty()) probe.regex_memo.assign(probe.tables.regex_count(), -1);
          std::int8_t& memo = probe.regex_memo[node.slot];
          if (memo < 0) memo = probe.tables.regex(node.slot).is_match(probe.file_text);
          return memo > 0;
        } else {
          // Without a matcher chains cannot be tested and pass. With one, the first chain leaf
          // reached evaluates the matcher on the text, and later leaves read the kept result.
          if (probe.chain_matcher == nullptr) return true;
          if (!probe.chain_evaluation) probe.chain_evaluation = evaluate_chains(*probe.chain_matcher, probe.file_text);
          return node.index < probe.chain_evaluation->satisfied.size() && probe.chain_evaluation->satisfied[node.index];
        }
      },
      requirement.value);
}

std::size_t literal_hits(HitLocator& locator, const PrefilterNode& leaf) {
  // Chains are not searched here: their counts must already be in the locator, and an index beyond
  // them counts as 0.
  if (const auto* chain = std::get_if<PrefilterNode::Chain>(&leaf.value)) {
    return chain->index < locator.chain_hit_counts.size() ? locator.chain_hit_counts[chain->index] : 0;
  }
  if (const auto* literal = std::get_if<PrefilterNode::Literal>(&leaf.value)) {
    if (literal->slot == kNoSlot) {
      // The flag tells this 0, where nothing could be searched, from the 0 of a text that was
      // searched without a hit.
      locator.missing = true;
      return 0;
    }
    if (locator.literal_hits.empty()) locator.literal_hits.resize(locator.tables.literal_count());
    auto& list = locator.literal_hits[literal->slot];
    // The hits are located once per slot and kept, so later calls, and `hits_of`, read the same
    // list.
    if (!list) list = locator.tables.literal(literal->slot).find_all(locator.file_text);
    return list->size();
  }
  if (const auto* regex = std::get_if<PrefilterNode::Regex>(&leaf.value)) {
    if (regex->slot == kNoSlot) {
      locator.missing = true;
      return 0;
    }
    if (locator.regex_hits.empty()) locator.regex_hits.resize(locator.tables.regex_count());
    auto& list = locator.regex_hits[regex->slot];
    if (!list) list = regex_match_starts(locator.tables.regex(regex->slot), locator.file_text);
    return list->size();
  }
  locator.missing = true;
  return 0;
}

std::size_t count_hits(const PrefilterNode& requirement, HitLocator& locator,
                       std::vector<const PrefilterNode*>& chosen) {
  if (requirement.is_true()) return 0;
  if (const auto* any = std::get_if<PrefilterNode::Any>(&requirement.value)) {
    std::size_t total = 0;
    // A match may come from any branch, so the leaves of all children are chosen and their counts
    // added; a place hit by two of them counts twice.
    for (const PrefilterNode& child : any->children) total += count_hits(child, locator, chosen);
    return total;
  }
  if (const auto* all = std::get_if<PrefilterNode::All>(&requirement.value)) {
    // A match needs every child, so following one of them is enough, and the one with the fewest
    // hits is cheapest. With "foo" at 40 hits beside Any of "a" at 3 and "b" at 4, the leaves "a"
    // and "b" are chosen and 7 is returned.
    std::optional<std::size_t> best;
    std::vector<const PrefilterNode*> best_leaves;
    std::vector<const PrefilterNode*> leaves;
    for (const PrefilterNode& child : all->children) {
      leaves.clear();
      const std::size_t count = count_hits(child, locator, leaves);
      // The strict comparison keeps the earliest child on a tie. The children that lose have been
      // searched too, and their lists stay in the locator.
      if (!best || count < *best) {
        best = count;
        best_leaves = leaves;
      }
    }
    chosen.insert(chosen.end(), best_leaves.begin(), best_leaves.end());
    return best.value_or(0);
  }
  // The chosen pointers lead into the requirement tree, which must outlive them and not be moved.
  chosen.push_back(&requirement);
  return literal_hits(locator, requirement);
}

void record_leaf_hits(HitLocator& locator, std::vector<const PrefilterNode*>& recorded, const PrefilterNode& leaf) {
  // Called for its effect of filling the locator's list; the count is not needed here.
  literal_hits(locator, leaf);
  recorded.push_back(&leaf);
}

void collect_literal_texts(const PrefilterNode& requirement, std::vector<std::string>& texts) {
  for_each_leaf_requirement(requirement, [&](const PrefilterNode& leaf) {
    // A text that occurs in several leaves is listed each time; `add_literal` gives the repeats
    // one slot.
    if (const auto* literal = std::get_if<PrefilterNode::Literal>(&leaf.value)) texts.push_back(literal->text);
  });
}

void collect_regex_texts(const PrefilterNode& requirement, std::vector<std::string>& texts) {
  for_each_leaf_requirement(requirement, [&](const PrefilterNode& leaf) {
    if (const auto* regex = std::get_if<PrefilterNode::Regex>(&leaf.value)) texts.push_back(regex->pattern);
  });
}

bool holds_chain(const PrefilterNode& requirement) {
  bool found = false;
  for_each_leaf_requirement(requirement, [&](const PrefilterNode& leaf) {
    // The walk over the leaves is not cut short, so an earlier find is carried along instead of
    // being overwritten by a later leaf.
    found = found || std::holds_alternative<PrefilterNode::Chain>(leaf.value);
  });
  return found;
}

}  // namespace zarvek_norvel

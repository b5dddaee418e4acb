// Building a rule set: language groups with their kind index, requirements and chains, the
// literal and expression tables, and the switches; rule timing.
#include "zarvek-norvel/rule_set.hpp"

#include <string>
#include <vector>

namespace zarvek_norvel {

namespace {

// Appends a group for a language on its first request, which puts `groups` in order of first rule.
// The reference points into the vector, so a later call that appends can invalidate it.
LanguageGroup& group_of(std::vector<LanguageGroup>& groups, norvel_language::SupportLang language) {
  for (LanguageGroup& group : groups) {
    if (group.language == language) return group;
  }
  groups.push_back(
      LanguageGroup{.rule_indices = {}, .rules_by_kind = {}, .chain_matcher = std::nullopt, .language = language});
  return groups.back();
}

// The index grows only as far as the kinds seen: kind 5 on an empty index makes six entries, 0 to
// 4 left empty. Rules must be added in ascending order for each entry to stay ascending.
void add_to_kind_index(LanguageGroup& group, const norvel_config::KindSet& kinds, std::size_t rule) {
  for (const std::uint16_t kind : kinds.ids()) {
    if (group.rules_by_kind.size() <= kind) group.rules_by_kind.resize(std::size_t{kind} + 1);
    group.rules_by_kind[kind].push_back(rule);
  }
}

// The matcher takes the pattern leaves of every rule in the group before the first requirement is
// derived from it, and is moved away only after the last one. A rule with an override still
// contributes its leaves.
void derive_requirements(std::vector<CompiledNorvelRule>& rules, LanguageGroup& group) {
  ChainMatcher matcher = start_chain_matcher(group.language);
  for (const std::size_t index : group.rule_indices) take_pattern_leaves(matcher, rules[index].config.core.rule);
  for (const std::size_t index : group.rule_indices) {
    CompiledNorvelRule& rule = rules[index];
    rule.requirement = rule.prefilter_override ? *rule.prefilter_override : prefilter_of_rule(matcher, rule.rule_json);
  }
  group.chain_matcher = finish_chain_matcher(std::move(matcher));
}

void fill_tables(std::vector<CompiledNorvelRule>& rules, PrefilterTables& tables) {
  std::vector<std::string> texts;
  for (CompiledNorvelRule& rule : rules) {
    texts.clear();
    collect_literal_texts(rule.requirement, texts);
    for (const std::string& text : texts) tables.add_literal(text);
    texts.clear();
    collect_regex_texts(rule.requirement, texts);
    for (const std::string& text : texts) tables.add_regex(text);
  }
  // A second loop, so that each requirement is bound against tables that already hold the texts of
  // all rules.
  for (CompiledNorvelRule& rule : rules) tables.bind(rule.requirement);
}

}  // namespace

// Null when no rule has this language; `scan_file` then returns no findings. The pointer refers
// into `groups`.
const LanguageGroup* NorvelRuleSet::group_for_language(norvel_language::SupportLang language) const {
  for (const LanguageGroup& group : groups) {
    if (group.language == language) return &group;
  }
  return nullptr;
}

NorvelRuleSet build_norvel_rule_set(std::vector<CompiledNorvelRule> rules, ScanSwitches requested) {
  NorvelRuleSet set;
  set.rules = std::move(rules);
  for (std::size_t i = 0; i < set.rules.size(); ++i) {
    // Looked up anew for each rule, since adding a group may move the others.
    LanguageGroup& group = group_of(set.groups, set.rules[i].language());
    group.rule_indices.push_back(i);
    if (const auto& kinds = set.rules[i].config.core.kinds) add_to_kind_index(group, *kinds, i);
  }
  for (LanguageGroup& group : set.groups) derive_requirements(set.rules, group);
  // Needs the requirements of all groups, so it runs after the last derivation.
  fill_tables(set.rules, set.tables);
  set.switches.prefilter = requested.prefilter;
  // Regions and skipping work from hit positions, which `scan_file` locates only with the
  // prefilter on; a request for regions without it yields false.
  set.switches.regions = requested.regions && requested.prefilter;
  set.switches.subtree_skipping = requested.subtree_skipping && requested.prefilter;
  return set;
}

void enable_rule_timing(NorvelRuleSet& set) {
  // Slots are sized from the current rule count, so the rules must be complete by now.
  set.timing_ = std::make_unique<NorvelRuleTimingCounters>(set.rules.size());
}

std::vector<NorvelRuleTiming> rule_timings(const NorvelRuleSet& set) {
  std::vector<NorvelRuleTiming> timings;
  const NorvelRuleTimingCounters* timing = set.timing();
  if (timing == nullptr) return timings;
  timings.reserve(set.rules.size());
  for (std::size_t i = 0; i < set.rules.size(); ++i) {
    timings.push_back(NorvelRuleTiming{.rule_id = set.rules[i].id(),
                                       .nanos = timing->nanos[i].load(std::memory_order_relaxed),
                                       .files = timing->files[i].load(std::memory_order_relaxed)});
  }
  return timings;
}

std::size_t always_true_rules(const NorvelRuleSet& set, const LanguageGroup& group) {
  std::size_t count = 0;
  for (const std::size_t index : group.rule_indices) {
    const CompiledNorvelRule& rule = set.rules[index];
    // Path globs are not consulted: a rule counts even if its globs exclude many files.
    if (!rule.is_off() && rule.requirement.is_true()) ++count;
  }
  return count;
}

}  // namespace zarvek_norvel

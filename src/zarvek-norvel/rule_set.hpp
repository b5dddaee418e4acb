// The structural rules of one lint run in the form in which files are scanned (`NorvelRuleSet`):
// the compiled rules, one `LanguageGroup` per rule language with the rules indexed by node kind
// and the group's token chains, each rule's prefilter requirement, the set-wide literal and
// expression tables, the run's `ScanSwitches`, and the counters that scans increase.
//
// Built once on the main thread by `build_norvel_rule_set`; afterwards shared read-only by every
// scanning thread. The only things that change later are the counters: each is a separate atomic
// integer increased with relaxed additions and read once the scans have been joined. Turning
// timing on (`enable_rule_timing`) needs exclusive access and happens before scanning starts.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "norvel-language/support_lang.hpp"
#include "zarvek-norvel/chains.hpp"
#include "zarvek-norvel/compiled_rule.hpp"
#include "zarvek-norvel/prefilter.hpp"

namespace zarvek_norvel {

struct ScanSwitches {
  bool prefilter = true;         // test each rule's requirement on the raw text before parsing
  bool regions = true;           // parse only the regions that hold hits (JavaScript family, Python)
  bool subtree_skipping = true;  // walk only the subtrees that hold hits
};

struct ScanCounters {
  std::atomic<std::uint64_t> files_parsed{0};
  std::atomic<std::uint64_t> files_skipped{0};
  std::atomic<std::uint64_t> region_files{0};
  std::atomic<std::uint64_t> region_fallbacks{0};
  std::atomic<std::uint64_t> region_suspects{0};
  std::atomic<std::uint64_t> subtree_skip_files{0};
  std::atomic<std::uint64_t> bytes_parsed{0};
  std::atomic<std::uint64_t> bytes_past_prefilter{0};
};

inline void bump(std::atomic<std::uint64_t>& counter, std::uint64_t amount = 1) {
  counter.fetch_add(amount, std::memory_order_relaxed);
}

// One slot per rule index.
struct NorvelRuleTimingCounters {
  explicit NorvelRuleTimingCounters(std::size_t rules) : nanos(rules), files(rules) {}
  std::vector<std::atomic<std::uint64_t>> nanos;  // time spent matching the rule, all threads
  std::vector<std::atomic<std::uint64_t>> files;  // files in which the rule was enabled and the tree walked
};

struct NorvelRuleTiming {
  std::string rule_id;
  std::uint64_t nanos = 0;
  std::uint64_t files = 0;
  friend bool operator==(const NorvelRuleTiming&, const NorvelRuleTiming&) = default;
};

struct LanguageGroup {
  std::vector<std::size_t> rule_indices;  // ascending
  // Entry k: the rules whose candidate kinds include kind id k, ascending. One entry more than
  // the highest kind id of any rule of the group.
  std::vector<std::vector<std::size_t>> rules_by_kind;
  // Present exactly when a requirement of the group holds a `Chain` leaf.
  std::optional<ChainMatcher> chain_matcher;
  norvel_language::SupportLang language;
};

class NorvelRuleSet {
 public:
  std::vector<CompiledNorvelRule> rules;  // a rule's position is its rule index
  std::vector<LanguageGroup> groups;      // in order of each language's first rule
  PrefilterTables tables;                 // the literal and expression tables of every requirement
  ScanSwitches switches;

  NorvelRuleSet() : counters_(std::make_unique<ScanCounters>()) {}

  // Written by scans of a shared set; atomic.
  ScanCounters& counters() const { return *counters_; }
  // Absent until `enable_rule_timing`.
  NorvelRuleTimingCounters* timing() const { return timing_.get(); }

  const LanguageGroup* group_for_language(norvel_language::SupportLang language) const;

 private:
  friend void enable_rule_timing(NorvelRuleSet& set);
  std::unique_ptr<ScanCounters> counters_;
  std::unique_ptr<NorvelRuleTimingCounters> timing_;
};

// Takes the rules over. Every rule has candidate kinds and a language with a grammar (the loader
// guarantees both). Regions and subtree skipping are on only when requested and the prefilter is.
NorvelRuleSet build_norvel_rule_set(std::vector<CompiledNorvelRule> rules, ScanSwitches requested);

// Fresh timing counters, all zero, one slot per rule; earlier counts are dropped.
void enable_rule_timing(NorvelRuleSet& set);

// One record per rule in rule order; empty without timing or without rules.
std::vector<NorvelRuleTiming> rule_timings(const NorvelRuleSet& set);

// How many enabled rules of a group have a requirement that is always true: such a rule forces
// a whole parse and a full walk of every file of the language.
std::size_t always_true_rules(const NorvelRuleSet& set, const LanguageGroup& group);

}  // namespace zarvek_norvel

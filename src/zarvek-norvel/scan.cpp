// Scanning one file: enabling, hits, regions, the parse, the walk and the findings.
#include "zarvek-norvel/scan.hpp"

#include <algorithm>
#include <chrono>
#include <new>
#include <optional>

#include "norvel-config/match_rule.hpp"
#include "norvel-config/tree_links.hpp"
#include "norvel-language/support_lang.hpp"
#include "zarvek-norvel/language.hpp"
#include "zarvek-norvel/region_choice.hpp"
#include "zarvek-norvel/rule_match.hpp"
#include "zarvek-norvel/tree_walk.hpp"

namespace zarvek_norvel {

namespace {

using norvel_language::SupportLang;

// Where the enabled rules' matches can start, or none when some rule cannot say.
struct Hits {
  std::vector<std::size_t> offsets;  // ascending, distinct
  bool narrowing_allowed = true;
  bool skipping_allowed = true;
};

void sort_hits(std::vector<std::size_t>& hits) {
  std::sort(hits.begin(), hits.end());
  hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
}

std::optional<Hits> locate_hits(const NorvelRuleSet& set, const LanguageGroup& group, std::string_view text,
                                const std::vector<bool>& enabled, std::optional<ChainEvaluation>& chains) {
  const ChainMatcher* matcher = group.chain_matcher ? &*group.chain_matcher : nullptr;
  if (matcher != nullptr && !chains) {
    const bool needs_chains = std::any_of(group.rule_indices.begin(), group.rule_indices.end(), [&](std::size_t i) {
      return enabled[i] && holds_chain(set.rules[i].requirement);
    });
    if (needs_chains) chains = evaluate_chains(*matcher, text);
  }
  const std::size_t chain_count = matcher != nullptr ? matcher->chains.size() : 0;
  std::vector<std::size_t> chain_counts(chain_count, 0);
  std::vector<bool> needed(chain_count, false);
  if (chains) {
    for (const auto& [chain, start] : chains->anchor_hits) ++chain_counts[chain];
  }
  HitLocator locator(set.tables, text, std::move(chain_counts));
  Hits hits;
  std::vector<const PrefilterNode*> leaves;
  for (const std::size_t i : group.rule_indices) {
    if (!enabled[i]) continue;
    const CompiledNorvelRule& rule = set.rules[i];
    if (!rule.anchors_usable || rule.requirement.is_true()) return std::nullopt;
    leaves.clear();
    if (rule.uses_inside) {
      for_each_leaf_requirement(rule.requirement,
                                [&](const PrefilterNode& leaf) { record_leaf_hits(locator, leaves, leaf); });
    } else {
      count_hits(rule.requirement, locator, leaves);
    }
    if (locator.missing) return std::nullopt;
    for (const PrefilterNode* leaf : leaves) {
      if (const auto* chain = std::get_if<PrefilterNode::Chain>(&leaf->value)) {
        if (chain->index < needed.size()) needed[chain->index] = true;
      } else {
        const std::vector<std::size_t>& offsets = locator.hits_of(*leaf);
        hits.offsets.insert(hits.offsets.end(), offsets.begin(), offsets.end());
      }
    }
    if (rule.uses_inside) hits.skipping_allowed = false;
    if (rule.needs_whole_regions) hits.narrowing_allowed = false;
  }
  if (chains) {
    for (const auto& [chain, start] : chains->anchor_hits) {
      if (needed[chain]) hits.offsets.push_back(start);
    }
  }
  sort_hits(hits.offsets);
  return hits;
}

// The tree of a region parse, or none when the whole text must be parsed.
std::optional<ParsedSource> parse_regions(const NorvelRuleSet& set, SupportLang language, platform::Utf8View text,
                                          const Hits& hits) {
  ScanCounters& counters = set.counters();
  RegionChoice choice;
  std::vector<TSRange> ranges;
  try {
    choice = choose_regions(text.str(), language, hits.offsets, hits.narrowing_allowed);
    if (choice.outcome == RegionChoice::Outcome::Regions) ranges = included_ranges(text.str(), choice.regions);
  } catch (const std::bad_alloc&) {
    // the memory that the scan asked for was refused: the whole parse, as where the scan gives up
    return std::nullopt;
  }
  if (choice.outcome == RegionChoice::Outcome::Suspect) bump(counters.region_suspects);
  if (choice.outcome != RegionChoice::Outcome::Regions) return std::nullopt;
  auto parsed = parse_source(language, text, ranges);
  // a region parse that was stopped is no answer either: the whole parse gives it
  if (!parsed) return std::nullopt;
  if (parsed->root.root().has_error()) {
    bump(counters.region_fallbacks);
    return std::nullopt;
  }
  bump(counters.region_files);
  bump(counters.bytes_parsed, choice.total);
  return std::move(*parsed);
}

// Whether a parse was stopped, rather than refused or left without a tree.
bool stopped(norvel_core::ParseError error) {
  return error == norvel_core::ParseError::OverBudget || error == norvel_core::ParseError::ScannerStateLost ||
         error == norvel_core::ParseError::OutOfMemory;
}

// The whole parse of the file: an edit of the buffer's kept tree when there is one. An edit
// that was stopped is parsed anew, so that the answer is the one a parse without a kept tree
// gives.
std::expected<ParsedSource, norvel_core::ParseError> parse_whole(SupportLang language, platform::Utf8View text,
                                                                 const ParsedSource* previous) {
  if (previous != nullptr) {
    auto edited = reparse_source(language, text, *previous);
    if (edited || !stopped(edited.error())) return edited;
  }
  return parse_source(language, text, {});
}

// The most nodes a thread's recorded tree keeps room for between files: far more than an
// ordinary source file has, far less than a bundle of several megabytes.
constexpr std::size_t kKeptLinkNodes = std::size_t{1} << 18;

// What `scan_node` needs, one per walked tree.
struct NodeScan {
  const NorvelRuleSet& set;
  const LanguageGroup& group;
  const std::vector<bool>& enabled;
  std::vector<std::uint64_t>* local_nanos;  // none without timing
  norvel_config::TreeLinks& links;          // the thread's
  ScanShortfalls* shortfalls;               // none when the caller does not ask
  std::vector<NorvelFinding> findings;
};

// The clock is monotonic, so the difference is never negative.
std::uint64_t elapsed_nanos(std::chrono::steady_clock::time_point since) {
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since);
  return static_cast<std::uint64_t>(nanos.count());
}

void scan_node(NodeScan& scan, const norvel_config::TreeLinks::Site& site) {
  const std::uint16_t kind = site.kind;
  if (kind >= scan.group.rules_by_kind.size()) return;
  for (const std::size_t i : scan.group.rules_by_kind[kind]) {
    if (!scan.enabled[i]) continue;
    const norvel_config::NorvelRuleConfig& document = scan.set.rules[i].config;
    std::optional<norvel_core::NodeMatch> match;
    if (scan.local_nanos != nullptr) {
      const auto started = std::chrono::steady_clock::now();
      match = match_rule_document(document, site, scan.links);
      (*scan.local_nanos)[i] += elapsed_nanos(started);
    } else {
      match = match_rule_document(document, site, scan.links);
    }
    if (const auto stop = norvel_config::take_match_stop(scan.links)) {
      if (scan.shortfalls != nullptr) {
        scan.shortfalls->stopped_matches.push_back(
            StoppedMatch{scan.set.rules[i].id(), norvel_core::node_byte_range(site.node).first, *stop});
      }
      continue;
    }
    if (!match) continue;
    const auto [start, end] = norvel_core::node_byte_range(match->node);
    scan.findings.push_back(NorvelFinding{.rule_id = scan.set.rules[i].id(),
                                          .message = render_message(document, *match),
                                          .severity = finding_severity_name(document.config.severity),
                                          .start = start,
                                          .end = end});
  }
}

}  // namespace

std::vector<NorvelFinding> scan_file(const NorvelRuleSet& set, std::string_view path, platform::Utf8View text,
                                     ScanShortfalls* shortfalls, KeptTree* kept) {
  const std::optional<SupportLang> language = norvel_language::support_lang_from_path(path);
  if (!language || !norvel_language::has_grammar(*language)) return {};
  const LanguageGroup* group = set.group_for_language(*language);
  if (group == nullptr) return {};
  ScanCounters& counters = set.counters();

  std::vector<bool> enabled(set.rules.size(), false);
  std::optional<ChainEvaluation> chains;
  bool any_enabled = false;
  {
    PrefilterProbe probe(set.tables, group->chain_matcher ? &*group->chain_matcher : nullptr, text.str());
    for (const std::size_t i : group->rule_indices) {
      const CompiledNorvelRule& rule = set.rules[i];
      if (!rule.runs_on_path(path)) continue;
      enabled[i] = !set.switches.prefilter || prefilter_matches(rule.requirement, probe);
      any_enabled = any_enabled || enabled[i];
    }
    chains = std::move(probe.chain_evaluation);
  }
  if (!any_enabled) {
    bump(counters.files_skipped);
    return {};
  }
  bump(counters.files_parsed);
  bump(counters.bytes_past_prefilter, text.size());

  std::optional<Hits> hits;
  if (set.switches.prefilter && (set.switches.regions || set.switches.subtree_skipping)) {
    try {
      hits = locate_hits(set, *group, text.str(), enabled, chains);
    } catch (const std::bad_alloc&) {
      // the memory that locating them asked for was refused: no hits, as where a rule cannot
      // say where its matches start
      hits.reset();
    }
  }
  // A buffer's kept tree is edited into the new one: cheaper than any region parse, and it keeps
  // the buffer's tree whole for the next version.
  const ParsedSource* previous = kept != nullptr && kept->whole ? &*kept->whole : nullptr;
  std::optional<ParsedSource> parsed;
  if (previous == nullptr && hits && set.switches.regions && has_regions(*language)) {
    parsed = parse_regions(set, *language, text, *hits);
  }
  const bool whole = !parsed;
  if (whole) {
    bump(counters.bytes_parsed, text.size());
    auto whole_parse = parse_whole(*language, text, previous);
    if (whole_parse) {
      parsed = std::move(*whole_parse);
    } else if (stopped(whole_parse.error())) {
      if (shortfalls != nullptr) shortfalls->parse_stopped = whole_parse.error();
      // the edit of the kept tree was stopped as well: the buffer's next versions are parsed
      // afresh until one parses, rather than tried twice each
      if (kept != nullptr) kept->whole.reset();
    }
  }
  const bool skipping = hits && set.switches.subtree_skipping && hits->skipping_allowed;
  if (skipping) bump(counters.subtree_skip_files);
  if (!parsed) return {};

  NorvelRuleTimingCounters* timing = set.timing();
  std::vector<std::uint64_t> local_nanos(timing != nullptr ? set.rules.size() : 0, 0);
  // Kept from file to file: its tables only grow up to room for `kKeptLinkNodes` nodes, so
  // recording a tree of ordinary size allocates nothing once the thread has met its largest one.
  thread_local norvel_config::TreeLinks thread_links;
  NodeScan scan{set, *group, enabled, timing != nullptr ? &local_nanos : nullptr, thread_links, shortfalls, {}};
  const norvel_core::Node root = parsed->root.root();
  try {
    if (skipping) {
      walk_skipping(root.raw(), hits->offsets, [&](TSNode node) {
        scan_node(scan, norvel_config::bare_site(norvel_core::Node(root.root_data(), node)));
      });
    } else {
      // The full walk goes through the recorded tree, which relational rules read as well: one
      // cursor walk per file, and every node's place known to the matchers.
      thread_links.use_tree(root);
      for (std::uint32_t i = 0; i < thread_links.size(); ++i) scan_node(scan, thread_links.site(i));
    }
  } catch (const std::bad_alloc&) {
    // The memory that recording the tree or matching the rules asked for was refused: as where
    // the parse was, no rule is matched on the file. The thread's recorded tree is dropped whole,
    // and the tree with it.
    thread_links.release_beyond(0);
    if (shortfalls != nullptr) {
      shortfalls->parse_stopped = norvel_core::ParseError::OutOfMemory;
      shortfalls->stopped_matches.clear();
    }
    return {};
  }
  thread_links.release_beyond(kKeptLinkNodes);
  if (kept != nullptr && whole) kept->whole = std::move(parsed);
  if (timing != nullptr) {
    for (std::size_t i = 0; i < set.rules.size(); ++i) {
      bump(timing->nanos[i], local_nanos[i]);
      if (enabled[i]) bump(timing->files[i]);
    }
  }
  return std::move(scan.findings);
}

}  // namespace zarvek_norvel

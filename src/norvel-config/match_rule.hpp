// Rule matching: whether a compiled rule matches one syntax node, which node the match yields
// and which captures it leaves. Failed attempts leave the environment as it was. Relational
// searches walk the tree with cursors and remembered links, never by recursion over the tree.
//
// Matching recurses over the rule, one level per rule it enters. A utility that reaches itself
// through a relational rule recurses once more for each node it moves to, so on deep code (or
// with a cycle through `has` and `inside`, which comes back to the node) the recursion would
// outgrow any stack: a match that would nest deeper than `kMaxMatchDepth` levels fails instead,
// and marks the links as cut short, so that the caller can say the rule stopped there. Until the
// mark is taken, every match on the links fails at once, so that a cut-short match also ends
// soon when its searches branch (a cycle through `has` and `inside` would otherwise try every
// path of the depth bound's length).
#pragma once

#include <cstdint>
#include <optional>

#include "norvel-config/norvel_rule.hpp"
#include "norvel-config/tree_links.hpp"
#include "norvel-core/meta_var_env.hpp"

namespace norvel_config {

// Deeper than any rule whose utilities do not reach themselves (`kMaxRuleNesting` levels of
// utilities and the document's own rule), and shallow enough for the stack of a scanning thread
// under the sanitizers.
inline constexpr std::uint32_t kMaxMatchDepth = 1000;

// Whether a match on `links` was cut short at `kMaxMatchDepth` since the last call; clears the
// mark. Whoever starts a match on a thread's links takes the mark after it.
bool take_cut_short(TreeLinks& links);

// `links` holds the recorded links of the node's tree (recording it on first use); a scanning
// thread keeps one `TreeLinks` for all its files.
std::optional<norvel_core::Node> match_rule(const NorvelRule& rule, const norvel_core::Node& node,
                                            norvel_core::EnvView& env, TreeLinks& links);
// The same for a site of the recorded tree, as a scan that walks `links` in pre-order has it:
// its kind and place are known, so nothing is read or looked up again.
std::optional<norvel_core::Node> match_rule(const NorvelRule& rule, const TreeLinks::Site& site,
                                            norvel_core::EnvView& env, TreeLinks& links);
// With the calling thread's own links.
std::optional<norvel_core::Node> match_rule(const NorvelRule& rule, const norvel_core::Node& node,
                                            norvel_core::EnvView& env);

// Matches with a fresh, empty environment (stop rules, rewrites).
std::optional<norvel_core::NodeMatch> match_rule_fresh(const NorvelRule& rule, const norvel_core::Node& node,
                                                       TreeLinks& links);

std::optional<norvel_core::Node> match_nth_child(const NorvelRule::NthChild& rule, const norvel_core::Node& node,
                                                 norvel_core::EnvView& env, TreeLinks& links);

}  // namespace norvel_config

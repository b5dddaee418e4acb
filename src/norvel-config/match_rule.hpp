// Rule matching: whether a compiled rule matches one syntax node, which node the match yields
// and which captures it leaves. Failed attempts leave the environment as it was. Relational
// searches walk the tree with cursors and remembered links, never by recursion over the tree.
//
// Matching recurses over the rule, one level per rule it enters. A utility that reaches itself
// through a relational rule would recurse once more for each node it moves to; instead its
// outcomes are remembered per node and a match never nests deeper than a thread's stack allows,
// however deep or long the code (match_recursion.hpp). A match that would never end (it comes
// back to a utility on a node where it is already matching it) stops: it fails, and
// `take_match_stop` says why, so that the caller can report it. Each match started here, not
// from within another, is one such driven match.
#pragma once

#include <cstdint>
#include <optional>

#include "norvel-config/match_recursion.hpp"
#include "norvel-config/norvel_rule.hpp"
#include "norvel-config/tree_links.hpp"
#include "norvel-core/meta_var_env.hpp"

namespace norvel_config {

// Why the last driven match on `links` stopped, if it did since the last call; clears it.
// Whoever starts a match on a thread's links takes the reason after it.
std::optional<MatchStop> take_match_stop(TreeLinks& links);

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

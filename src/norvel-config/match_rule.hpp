// Rule matching: whether a compiled rule matches one syntax node, which node the match yields
// and which captures it leaves. Failed attempts leave the environment as it was. Relational
// searches walk the tree with cursors and remembered links, never by recursion over the tree.
#pragma once

#include <optional>

#include "norvel-config/norvel_rule.hpp"
#include "norvel-config/tree_links.hpp"
#include "norvel-core/meta_var_env.hpp"

namespace norvel_config {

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

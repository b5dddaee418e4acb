// Rule matching: whether a compiled rule matches one syntax node, which node the match yields
// and which captures it leaves. Failed attempts leave the environment as it was. Relational
// searches walk the tree with cursors and remembered links, never by recursion over the tree.
#pragma once

#include <optional>

#include "norvel-config/norvel_rule.hpp"
#include "norvel-config/tree_links.hpp"
#include "norvel-core/meta_var_env.hpp"

namespace norvel_config {

// `links` remembers parent and sibling links across calls on the same tree; a scan of a file
// passes one for the whole file.
std::optional<norvel_core::Node> match_rule(const NorvelRule& rule, const norvel_core::Node& node,
                                            norvel_core::EnvView& env, TreeLinks& links);
std::optional<norvel_core::Node> match_rule(const NorvelRule& rule, const norvel_core::Node& node,
                                            norvel_core::EnvView& env);

// Matches with a fresh, empty environment (stop rules, rewrites).
std::optional<norvel_core::NodeMatch> match_rule_fresh(const NorvelRule& rule, const norvel_core::Node& node,
                                                       TreeLinks& links);

std::optional<norvel_core::Node> match_nth_child(const NorvelRule::NthChild& rule, const norvel_core::Node& node,
                                                 norvel_core::EnvView& env, TreeLinks& links);

}  // namespace norvel_config

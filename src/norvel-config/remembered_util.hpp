// Matching a utility that reaches itself with its outcomes remembered per node, and working off
// the outcomes that an unwound match asked for (match_recursion.hpp says how the two meet).
#pragma once

#include <optional>

#include "norvel-config/referent_rule.hpp"
#include "norvel-config/tree_links.hpp"
#include "norvel-core/meta_var_env.hpp"

namespace norvel_config {

// The utility's match on the site with the captures of `env`: remembered, or matched and then
// remembered, or, deep in a match, asked for (the match unwinds). A utility already matching
// there with the same captures stops the match. Only for a utility that is `remembered()`.
std::optional<norvel_core::Node> match_remembered(const LocalUtil& util, const TreeLinks::Site& site,
                                                  norvel_core::EnvView& env, TreeLinks& links);

// Matches the outcome that the unwound match asked for, and every outcome that it asks for in
// turn, each from here, until all are remembered; false when one of them stops (the links then
// unwind with the reason), with nothing left marked as in progress.
bool work_off_goals(TreeLinks& links);

}  // namespace norvel_config

// When two syntax nodes count as the same code: what makes `$A == $A` match.
#pragma once

#include "norvel-core/source.hpp"

namespace norvel_core {

// The same node; or two nodes that both have named children, with equal kinds, equal child
// counts and pairwise equal children; or, when either has no named child, equal texts.
// Walks both trees side by side with cursors, so the depth of the trees costs no stack.
bool node_equal(const Node& a, const Node& b);

}  // namespace norvel_core

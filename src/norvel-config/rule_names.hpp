// What a compiled rule names: whether it refers to a utility, and the meta-variables it defines.
// Utilities used by name and utility calls both read them, so they live apart from both.
// Pure functions over an immutable rule; safe on any thread.
#pragma once

#include <set>
#include <string_view>

#include "norvel-config/norvel_rule.hpp"

namespace norvel_config {

// Meta-variable names, borrowed from the rules that define them.
using DefinedVars = std::set<std::string_view, std::less<>>;

// Whether the rule refers to `name` through `not`, `all`, `any`, a `matches` name or a call.
bool rule_refers_to(const NorvelRule& rule, std::string_view name);

// Adds the meta-variables that the rule defines.
void rule_defined_vars(const NorvelRule& rule, DefinedVars& out);

}  // namespace norvel_config

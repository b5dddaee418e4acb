// A compiled rewriter as the registration keeps it: its rule core and its fixers (never empty;
// the first is the one a rewrite applies).
#pragma once

#include <string>
#include <vector>

#include "norvel-config/fixer.hpp"
#include "norvel-config/registration.hpp"
#include "norvel-config/rule_core.hpp"

namespace norvel_config {

struct RegisteredRewriter {
  RuleCore core;
  std::vector<Fixer> fixers;
};

// Stores the rewriter under its id, replacing an earlier one of the same id. The stored core
// reaches the rewriter map weakly from then on, so the map does not keep itself alive.
void register_rewriter(const RuleRegistration& registration, const std::string& id, RegisteredRewriter rewriter);

}  // namespace norvel_config

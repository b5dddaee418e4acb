// Global parameterized utilities called with argument rules: compiling the call form of
// `matches`, and matching `Call` and `ParamRef` rules. A running call keeps its arguments in a
// per-thread frame (so an argument rule is matched in the scope where it was written) and an
// argument environment on a per-thread stack; both are restored by guards when the call ends,
// also when it ends early. No lock is taken: calls on different threads never meet.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "norvel-config/build_rule.hpp"
#include "norvel-config/norvel_rule.hpp"
#include "norvel-config/rule_core.hpp"
#include "norvel-config/tree_links.hpp"
#include "norvel-core/meta_var_env.hpp"

namespace norvel_config {

// A utility with declared parameters: its rule core and the parameter names, distinct, in
// declaration order.
struct ParameterizedUtil {
  RuleCore core;
  std::vector<std::string> params;
};

// The call form: each callee a global parameterized utility given exactly its parameters;
// one callee compiles to its `Call`, several to an `All` of them.
std::expected<NorvelRule, RuleSerializeError> build_util_call(UtilityCall call, const DeserializeEnv& env);

// The callee's rule core matched with an environment of its own, which is dropped; only the
// captures that the argument rules made reach the caller.
std::optional<norvel_core::Node> match_util_call(const NorvelRule::Matches::Call& call, const norvel_core::Node& node,
                                                 norvel_core::EnvView& env, TreeLinks& links);

// The argument of the running call matched in its caller's scope; outside any call, no match.
std::optional<norvel_core::Node> match_param_ref(const NorvelRule::Matches::ParamRef& param,
                                                 const norvel_core::Node& node, norvel_core::EnvView& env,
                                                 TreeLinks& links);

}  // namespace norvel_config

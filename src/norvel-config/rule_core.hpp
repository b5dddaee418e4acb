// The rule core: the compiled heart of a rule document and of each of its rewriters. It holds
// the rule, the constraints on what its meta-variables capture, the transformations that
// compute new variables, the node kinds it can match, and the registration through which its
// rules reach utilities by name. Built once on the loading thread; immutable afterwards and
// matched concurrently by every scanning thread without locks.
#pragma once

#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "norvel-config/build_rule.hpp"
#include "norvel-config/fixer.hpp"
#include "norvel-config/kind_set.hpp"
#include "norvel-config/norvel_rule.hpp"
#include "norvel-config/referent_rule.hpp"
#include "norvel-config/registration.hpp"
#include "norvel-config/rule_errors.hpp"
#include "norvel-config/transform.hpp"
#include "norvel-config/transform_build.hpp"
#include "norvel-config/transform_error.hpp"
#include "norvel-config/transform_eval.hpp"
#include "norvel-config/tree_links.hpp"
#include "norvel-core/meta_var_env.hpp"
#include "platform/read_error.hpp"

namespace norvel_config {

using ConstraintMap = std::map<std::string, SerializableRule, std::less<>>;

// The four rule-core keys as read; the three maps are absent when their key is.
struct SerializableRuleCore {
  SerializableRule rule;
  std::optional<ConstraintMap> constraints;
  std::optional<UtilMap> utils;
  std::optional<TransformMap> transform;
};

struct RuleCore {
  NorvelRule rule;
  // Absent: any kind can match.
  std::optional<KindSet> kinds;
  // Absent without a `transform` key; else every transformation in evaluation order.
  std::optional<TransformList> transform;
  std::map<std::string, NorvelRule, std::less<>> constraints;
  // Strong handles: they keep alive what the rules reach by name.
  RuleRegistration registration;
  // A rewriter's core reaches the rewriter map it is registered in weakly (that map holds the
  // core), through the document that owns both.
  std::weak_ptr<const Rewriters> registered_in;

  // The rewriters that its `rewrite` transformations use.
  std::shared_ptr<const Rewriters> rewriter_map() const {
    return registration.rewriters ? std::shared_ptr<const Rewriters>(registration.rewriters) : registered_in.lock();
  }
};

struct RuleCoreError {
  struct Yaml {
    platform::ReadError error;
  };
  struct Utils {
    RuleSerializeError error;
  };
  struct Rule {
    RuleSerializeError error;
  };
  struct Constraints {
    RuleSerializeError error;
  };
  struct Transform {
    TransformError error;
  };
  // `place` is "constraints", "transform" or "fix".
  struct UndefinedMetaVar {
    std::string name;
    std::string place;
  };
  std::variant<Yaml, Utils, Rule, Constraints, Transform, UndefinedMetaVar> value;

  std::string display() const;
  std::string debug() const;
  std::optional<platform::ChainedError> cause() const;
};

// Utility ids, their order, the utilities, the rule, the constraints and the transformations,
// in this order; then the references and the variables are checked. The core's utilities are
// added to the registration's local utilities.
std::expected<RuleCore, RuleCoreError> build_rule_core(const SerializableRuleCore& serializable,
                                                       const DeserializeEnv& env);

// The variables the core defines: its rule's, its registration's local utilities' and its
// constraint rules'.
DefinedVars rule_core_defined_vars(const RuleCore& core);

// The variables the core defines plus its transformations' names, once constraints and
// transformations use only defined variables.
std::expected<DefinedVars, RuleCoreError> check_constraint_transform_vars(const RuleCore& core);

// Every variable that a fixer's template uses is in `vars`.
std::expected<void, RuleCoreError> check_fix_vars(const DefinedVars& vars, std::span<const Fixer> fixers);

// A rewriter's constraints and transformations see its own variables; its fixers also those
// of the document that uses it (`outer`).
std::expected<void, RuleCoreError> check_rewriter_vars(const RuleCore& core, std::span<const Fixer> fixers,
                                                       const DefinedVars& outer);

// Candidate kinds, rule, constraints (on single captures), transformations, in this order.
// `scope` is given by a rewrite whose rewriter this core is: its rewrites start from the
// environment the scope names and share its budget. Without it they start from the match's
// own environment before its first transformation, with a fresh budget.
std::optional<norvel_core::Node> match_rule_core_with_env(const RuleCore& core, const norvel_core::Node& node,
                                                          norvel_core::EnvView& env, const RewriteScope* scope,
                                                          TreeLinks& links);
// The same for a site of the recorded tree (a scan walking `links` in pre-order): its kind and
// place are known, so nothing is read or looked up again.
std::optional<norvel_core::Node> match_rule_core_with_env(const RuleCore& core, const TreeLinks::Site& site,
                                                          norvel_core::EnvView& env, const RewriteScope* scope,
                                                          TreeLinks& links);

// The scanner's entry: a fresh environment, handed out with the node on a match.
std::optional<norvel_core::NodeMatch> match_rule_core(const RuleCore& core, const norvel_core::Node& node,
                                                      TreeLinks& links);
std::optional<norvel_core::NodeMatch> match_rule_core(const RuleCore& core, const TreeLinks::Site& site,
                                                      TreeLinks& links);
std::optional<norvel_core::NodeMatch> match_rule_core(const RuleCore& core, const norvel_core::Node& node);

}  // namespace norvel_config

// Building, checking and matching rule cores.
#include "norvel-config/rule_core.hpp"

#include <fmt/format.h>

#include "norvel-config/match_rule.hpp"
#include "norvel-config/transform_eval.hpp"
#include "platform/debug_text.hpp"
#include "platform/overloaded.hpp"
#include "platform/reader/messages.hpp"

namespace norvel_config {
namespace {

using norvel_core::EnvView;
using norvel_core::MetaVarEnv;
using norvel_core::Node;

// Compiles the four rule-core keys into a `RuleCore` and matches that core against nodes. Building
// runs from utilities to transformations and stops at the first failure, which `fail` wraps in the
// `RuleCoreError` alternative for that step; the variable checks come last because they need every
// rule built. Matching works on a borrowed view of the caller's environment and commits it at the
// end, so a rule or constraint that fails hands no captures back. The core is only read while
// matching; what changes is kept in the environment, the rewrite budget and `links`.
template <class T>
using Built = std::expected<T, RuleCoreError>;

// Gives a bare `std::unexpected`, which converts to any `std::expected` with this error type, so
// functions with different results can share it.
std::unexpected<RuleCoreError> fail(auto variant) { return std::unexpected(RuleCoreError{std::move(variant)}); }

std::unexpected<RuleCoreError> utils_error(auto inner) {
  return fail(RuleCoreError::Utils{RuleSerializeError{std::move(inner)}});
}

std::unexpected<RuleCoreError> utils_reference_error(ReferentRuleError error) {
  return utils_error(RuleSerializeError::MatchesReference{std::move(error)});
}

// Steps 1 to 3: ids, order, then each utility built and registered.
Built<void> build_utils(const UtilMap& utils, const DeserializeEnv& env) {
  // All ids are checked before anything is built, so a bad id fails while the registration is
  // still untouched.
  for (const auto& entry : utils) {
    if (auto id = check_util_id(entry.first); !id)
      return utils_error(RuleSerializeError::InvalidUtils{std::move(id.error())});
  }
  auto order = order_utils(utils);
  if (!order) return utils_reference_error(std::move(order.error()));
  for (const std::string& id : *order) {
    // The lookup is not checked, so the order must hold nothing but ids that are keys of `utils`.
    auto rule = build_rule(utils.find(id)->second, env);
    if (!rule) return fail(RuleCoreError::Utils{std::move(rule.error())});
    // Registering can fail too. Utilities from earlier rounds are not taken back here, so after an
    // error the registration can hold part of the map.
    if (auto registered = register_local_util(env.registration, id, std::move(*rule)); !registered) {
      return utils_reference_error(std::move(registered.error()));
    }
  }
  // a utility may have named one that another core of the document registered since
  if (auto graph = check_local_utils(env.registration); !graph) return utils_reference_error(std::move(graph.error()));
  return {};
}

Built<void> verify_rule_core(const RuleCore& core) {
  if (auto refs = check_rule_references(core.rule); !refs) return fail(RuleCoreError::Rule{std::move(refs.error())});
  for (const auto& [name, constraint] : core.constraints) {
    if (auto refs = check_rule_references(constraint); !refs) return fail(RuleCoreError::Rule{std::move(refs.error())});
  }
  // The set of variables it returns is dropped; what counts here is whether the check passes.
  if (auto vars = check_constraint_transform_vars(core); !vars) return std::unexpected(std::move(vars.error()));
  return {};
}

bool has_rewrite(const TransformList& list) {
  for (const auto& [name, transform] : list) {
    // A transformation with a rewriter list is a `rewrite`. One is enough, as the answer decides
    // whether matching needs the rewriter map and perhaps a copy of the environment.
    if (transform.rewriters() != nullptr) return true;
  }
  return false;
}

}  // namespace

std::string RuleCoreError::display() const {
  // Apart from an undefined variable, the text names the failing key and nothing more. The details
  // are in the inner error, which callers reach through `cause()`. The visitor has no catch-all,
  // so a new alternative does not compile until it is handled here and in the two functions below.
  return std::visit(platform::Overloaded{
                        [](const Yaml&) { return std::string("Fail to parse yaml as RuleConfig"); },
                        [](const Utils&) { return std::string("`utils` is not configured correctly."); },
                        [](const Rule&) { return std::string("`rule` is not configured correctly."); },
                        [](const Constraints&) { return std::string("`constraints` is not configured correctly."); },
                        [](const Transform&) { return std::string("`transform` is not configured correctly."); },
                        [](const UndefinedMetaVar& e) {
                          return fmt::format("Undefined meta var `{}` used in `{}`.",
                                             platform::reader::one_line(e.name), e.place);
                        },
                    },
                    value);
}

std::string RuleCoreError::debug() const {
  return std::visit(platform::Overloaded{
                        [](const Yaml& e) { return fmt::format("Yaml({})", platform::debug_text(e.error.display())); },
                        [](const Utils& e) { return fmt::format("Utils({})", e.error.debug()); },
                        [](const Rule& e) { return fmt::format("Rule({})", e.error.debug()); },
                        [](const Constraints& e) { return fmt::format("Constraints({})", e.error.debug()); },
                        [](const Transform& e) { return fmt::format("Transform({})", e.error.debug()); },
                        [](const UndefinedMetaVar& e) {
                          // Both texts go through `debug_text`, unlike in `display()`, where the
                          // name is merely passed through `one_line`.
                          return fmt::format("UndefinedMetaVar({}, {})", platform::debug_text(e.name),
                                             platform::debug_text(e.place));
                        },
                    },
                    value);
}

std::optional<platform::ChainedError> RuleCoreError::cause() const {
  return std::visit(
      platform::Overloaded{
          [](const Yaml& e) -> std::optional<platform::ChainedError> { return platform::chain(e.error); },
          [](const Utils& e) -> std::optional<platform::ChainedError> { return platform::chain(e.error); },
          [](const Rule& e) -> std::optional<platform::ChainedError> { return platform::chain(e.error); },
          [](const Constraints& e) -> std::optional<platform::ChainedError> { return platform::chain(e.error); },
          [](const Transform& e) -> std::optional<platform::ChainedError> { return platform::chain(e.error); },
          [](const UndefinedMetaVar&) -> std::optional<platform::ChainedError> { return std::nullopt; },
      },
      value);
}

std::expected<RuleCore, RuleCoreError> build_rule_core(const SerializableRuleCore& serializable,
                                                       const DeserializeEnv& env) {
  // Utilities come first because the rule and the constraints may name them, and the reference
  // checks at the end look at the finished set.
  if (serializable.utils) {
    if (auto utils = build_utils(*serializable.utils, env); !utils) return std::unexpected(std::move(utils.error()));
  }
  auto rule = build_rule(serializable.rule, env);
  if (!rule) return fail(RuleCoreError::Rule{std::move(rule.error())});
  std::map<std::string, NorvelRule, std::less<>> constraints;
  if (serializable.constraints) {
    // The map is sorted by name, so with several bad constraints the one reported is the first by
    // name, not by place in the document.
    for (const auto& [name, constraint] : *serializable.constraints) {
      auto built = build_rule(constraint, env);
      if (!built) return fail(RuleCoreError::Constraints{std::move(built.error())});
      constraints.emplace(name, std::move(*built));
    }
  }
  std::optional<TransformList> transform;
  if (serializable.transform) {
    auto list = build_transform_list(*serializable.transform, env.lang);
    if (!list) return fail(RuleCoreError::Transform{std::move(list.error())});
    transform = std::move(*list);
  }
  // Has to come before the next line, which moves the rule out of `rule`.
  auto kinds = rule_candidate_kinds(*rule);
  // The registration is copied, so the core shares ownership of its maps. The last member, the
  // weak rewriter map, stays empty unless `register_rewriter` fills it.
  RuleCore core{std::move(*rule), std::move(kinds), std::move(transform), std::move(constraints), env.registration, {}};
  if (auto verified = verify_rule_core(core); !verified) return std::unexpected(std::move(verified.error()));
  return core;
}

DefinedVars rule_core_defined_vars(const RuleCore& core) {
  DefinedVars defined;
  rule_defined_vars(core.rule, defined);
  // Takes in all local utilities of the registration, including those that another core of the
  // same document added.
  local_utils_defined_vars(core.registration, defined);
  for (const auto& [name, constraint] : core.constraints) rule_defined_vars(constraint, defined);
  return defined;
}

std::expected<DefinedVars, RuleCoreError> check_constraint_transform_vars(const RuleCore& core) {
  DefinedVars defined = rule_core_defined_vars(core);
  for (const auto& [name, constraint] : core.constraints) {
    // The name of a constraint must be a variable that some rule defines. Transformation names are
    // not in the set yet, so a constraint on a transformation's result is refused.
    if (!defined.contains(name)) return fail(RuleCoreError::UndefinedMetaVar{name, "constraints"});
  }
  if (core.transform) {
    for (const auto& [name, transform] : *core.transform) {
      // `insert` reports false for a name already there, so a transformation cannot reuse the name
      // of a captured variable.
      if (!defined.insert(name).second) {
        return fail(RuleCoreError::Transform{TransformError{TransformError::AlreadyDefined{name}}});
      }
    }
    // A second loop, because all names must be in the set before the sources are looked up. If the
    // rule captures A, with B made from A and C made from B, the set grows to A, B, C and both
    // sources are found whatever the order of the list.
    for (const auto& [name, transform] : *core.transform) {
      const std::string_view source = transform.source_name();
      if (!defined.contains(source)) return fail(RuleCoreError::UndefinedMetaVar{std::string(source), "transform"});
    }
  }
  return defined;
}

std::expected<void, RuleCoreError> check_fix_vars(const DefinedVars& vars, std::span<const Fixer> fixers) {
  for (const Fixer& fixer : fixers) {
    for (const norvel_core::MetaVarExtract& var : fixer.template_.vars()) {
      // Stops at the first variable that is missing, going through the fixers and their templates
      // in order.
      if (!vars.contains(var.name)) return fail(RuleCoreError::UndefinedMetaVar{var.name, "fix"});
    }
  }
  return {};
}

std::expected<void, RuleCoreError> check_rewriter_vars(const RuleCore& core, std::span<const Fixer> fixers,
                                                       const DefinedVars& outer) {
  auto vars = check_constraint_transform_vars(core);
  if (!vars) return std::unexpected(std::move(vars.error()));
  // Added after the rewriter's own check on purpose. If the document defines A and the rewriter
  // defines B, a fixer may use both, but a constraint on A has already failed above.
  vars->insert(outer.begin(), outer.end());
  return check_fix_vars(*vars, fixers);
}

std::optional<Node> match_rule_core_with_env(const RuleCore& core, const Node& node, EnvView& env,
                                             const RewriteScope* scope, TreeLinks& links) {
  return match_rule_core_with_env(core, bare_site(node), env, scope, links);
}

std::optional<Node> match_rule_core_with_env(const RuleCore& core, const TreeLinks::Site& site, EnvView& env,
                                             const RewriteScope* scope, TreeLinks& links) {
  // The cheapest test goes first: a node of a kind the rule cannot match is turned away before any
  // environment is borrowed.
  if (core.kinds && !core.kinds->contains(site.kind)) return std::nullopt;
  // Captures go into this view, so returning early below leaves `env` without them.
  EnvView view = env.borrow();
  const std::optional<Node> found = match_rule(core.rule, site, view, links);
  if (!found) return std::nullopt;
  view.to_mut();
  if (!core.constraints.empty()) {
    // constraints apply to single captures only; they share one view, kept when all pass
    EnvView checks = view.borrow();
    for (const auto& [name, constraint] : core.constraints) {
      // Captures are read from `view`, not from `checks`, so what one constraint captures does not
      // change which node the next one tests.
      const std::optional<Node> captured = view.get().single(name);
      // A name without a single capture, such as one not captured in this match, skips its
      // constraint and does not fail the match. All constraints match into `checks`, so captures
      // of an earlier one are there for a later one.
      if (captured && !match_rule(constraint, *captured, checks, links)) return std::nullopt;
    }
    view.commit(std::move(checks));
  }
  if (core.transform) {
    MetaVarEnv& out = view.to_mut();
    std::optional<MetaVarEnv> before;
    std::shared_ptr<const Rewriters> rewriters;
    if (has_rewrite(*core.transform)) {
      // The context below holds a raw pointer, so this handle keeps the map alive during the
      // transformations. For a rewriter's core it comes from the weak pointer and may be null.
      rewriters = core.rewriter_map();
      // The copy must be taken before the first transformation writes to `out`. It is skipped when
      // a scope supplies the environment or when no transformation is a rewrite.
      if (scope == nullptr) before = out;
    }
    RewriteBudget own_budget;
    // Three cases: inside a rewrite, the environment of the scope; at the top with a rewrite, the
    // copy; otherwise `out` itself, which costs no copy. It is a reference, so `before` has to
    // outlive the context.
    const MetaVarEnv& inherited = scope != nullptr ? scope->inherited : before ? *before : out;
    TransformContext context{rewriters.get(),
                             out,
                             inherited,
                             scope != nullptr ? scope->budget : own_budget,
                             scope != nullptr ? scope->depth : 0,
                             links};
    // Runs in list order with results written to `out`, so a later transformation can read what an
    // earlier one made. No result is looked at, so a transformation does not turn the match down.
    for (const auto& [name, transform] : *core.transform) apply_transform(transform, name, context);
  }
  env.commit(std::move(view));
  return found;
}

std::optional<norvel_core::NodeMatch> match_rule_core(const RuleCore& core, const Node& node, TreeLinks& links) {
  return match_rule_core(core, bare_site(node), links);
}

std::optional<norvel_core::NodeMatch> match_rule_core(const RuleCore& core, const TreeLinks::Site& site,
                                                      TreeLinks& links) {
  // The view starts on this local, so it must be declared before `env`, and the result is taken
  // with `into_owned` to stand on its own after the return.
  const MetaVarEnv empty;
  EnvView env(empty);
  auto found = match_rule_core_with_env(core, site, env, nullptr, links);
  if (!found) return std::nullopt;
  return norvel_core::NodeMatch{*found, std::move(env).into_owned()};
}

std::optional<norvel_core::NodeMatch> match_rule_core(const RuleCore& core, const Node& node) {
  // Fresh links for a single match: nothing remembered carries over to the next call. A caller
  // matching many nodes of one tree passes its own links to the overloads above.
  TreeLinks links;
  return match_rule_core(core, node, links);
}

}  // namespace norvel_config

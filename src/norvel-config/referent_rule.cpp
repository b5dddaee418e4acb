// Utility ordering, registration, references and matching by name. The walks over chains of
// utilities use explicit stacks; recursion only follows one rule tree, whose depth the YAML
// reader and the selector parser bound.
#include "norvel-config/referent_rule.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>

#include "norvel-config/match_rule.hpp"
#include "norvel-config/parameterized_util.hpp"
#include "norvel-config/remembered_util.hpp"
#include "norvel-config/rule_core.hpp"
#include "norvel-config/rule_names.hpp"

namespace norvel_config {
namespace {

using norvel_core::EnvView;
using norvel_core::Node;
using Referent = NorvelRule::Matches::Referent;
using Call = NorvelRule::Matches::Call;

enum class Visit { InProgress, Done };

std::unexpected<RuleSerializeError> fail(auto variant) {
  return std::unexpected(RuleSerializeError{std::move(variant)});
}

// The names a utility's rule object uses on the node it is matched on, in the order of its keys:
// through `matches`, `all`, `any`, `not` and the `ofRule` of `nthChild` (which counts the node
// itself among its siblings), not through `inside`, `has`, `precedes` or `follows`, which move
// to other nodes: a utility may reach itself through them, and matching bounds that recursion.
void collect_used_names(const SerializableRule& rule, std::vector<std::string_view>& out) {
  if (rule.matches) {
    if (const auto* name = std::get_if<std::string>(&*rule.matches)) {
      out.push_back(*name);
    } else {
      for (const auto& [callee, args] : std::get<UtilityCall>(*rule.matches)) {
        out.push_back(callee);
        for (const auto& [arg, arg_rule] : args) collect_used_names(arg_rule, out);
      }
    }
  }
  if (rule.all) {
    for (const SerializableRule& item : *rule.all) collect_used_names(item, out);
  }
  if (rule.any) {
    for (const SerializableRule& item : *rule.any) collect_used_names(item, out);
  }
  if (rule.not_) collect_used_names(**rule.not_, out);
  if (rule.nth_child) {
    if (const auto* complex = std::get_if<NthChildComplex>(&*rule.nth_child); complex && complex->of_rule) {
      collect_used_names(**complex->of_rule, out);
    }
  }
}

// One use of a local utility: at which level of the user's tree, and whether on another node
// (below a relational rule).
struct Use {
  std::size_t level;
  std::string_view name;
  bool moves;
};

// One utility's levels: the height of its own tree, and the local utilities it uses.
struct Nesting {
  std::size_t height = 0;
  std::vector<Use> uses;
};

bool is_relational(const NorvelRule& rule) {
  return std::holds_alternative<NorvelRule::Inside>(rule.value) ||
         std::holds_alternative<NorvelRule::Has>(rule.value) ||
         std::holds_alternative<NorvelRule::Precedes>(rule.value) ||
         std::holds_alternative<NorvelRule::Follows>(rule.value);
}

void measure(const NorvelRule& rule, std::size_t level, bool moved, const LocalUtils& local, Nesting& out) {
  out.height = std::max(out.height, level);
  if (const auto* matches = std::get_if<NorvelRule::Matches>(&rule.value)) {
    if (const auto* referent = std::get_if<Referent>(&matches->form); referent && local.contains(referent->name)) {
      out.uses.push_back(Use{level, referent->name, moved});
    }
  }
  const bool moves = moved || is_relational(rule);
  for_each_sub_rule(rule, [&](const NorvelRule& sub) { measure(sub, level + 1, moves, local, out); });
}

// A depth-first walk over the uses of local utilities (those on other nodes only when
// `with_moves`), from every utility in `names` order. A use that closes a cycle fails with
// `CyclicRule` without moves, and is passed over with them: such a cycle runs through a
// relational rule, and matching bounds it. A utility that nests deeper than `kMaxRuleNesting`
// levels, counting the levels of the utilities it uses, fails with `NestedTooDeep`.
std::expected<void, ReferentRuleError> walk_uses(const std::vector<std::string_view>& names,
                                                 std::unordered_map<std::string_view, Nesting>& nesting,
                                                 bool with_moves) {
  struct Frame {
    std::string_view name;
    std::size_t next = 0;
    std::size_t depth = 0;
  };
  std::unordered_map<std::string_view, Visit> state;
  std::unordered_map<std::string_view, std::size_t> depth;
  std::vector<Frame> stack;
  for (std::string_view start : names) {
    if (state.contains(start)) continue;
    state[start] = Visit::InProgress;
    stack.push_back({start, 0, nesting[start].height});
    while (!stack.empty()) {
      Frame& top = stack.back();
      const Nesting& own = nesting[top.name];
      if (top.next == own.uses.size()) {
        if (top.depth > kMaxRuleNesting) {
          return std::unexpected(
              ReferentRuleError{ReferentRuleError::NestedTooDeep{std::string(top.name), kMaxRuleNesting}});
        }
        state[top.name] = Visit::Done;
        depth[top.name] = top.depth;
        stack.pop_back();
        if (!stack.empty()) {
          Frame& parent = stack.back();
          const std::size_t level = nesting[parent.name].uses[parent.next - 1].level;
          parent.depth = std::max(parent.depth, level + depth[top.name]);
        }
        continue;
      }
      const Use use = own.uses[top.next++];
      if (use.moves && !with_moves) continue;
      const auto seen = state.find(use.name);
      if (seen == state.end()) {
        state[use.name] = Visit::InProgress;
        stack.push_back({use.name, 0, nesting[use.name].height});
      } else if (seen->second == Visit::InProgress) {
        if (!with_moves)
          return std::unexpected(ReferentRuleError{ReferentRuleError::CyclicRule{std::string(use.name)}});
      } else {
        top.depth = std::max(top.depth, use.level + depth[use.name]);
      }
    }
  }
  return {};
}

// What a utility's own rule holds, without the utilities it uses.
struct OwnUses {
  bool captures = false;
  bool arguments = false;
};

void collect_own_uses(const NorvelRule& rule, OwnUses& out) {
  if (const auto* pattern = std::get_if<NorvelRule::Pattern>(&rule.value)) {
    out.captures = out.captures || pattern_captures(pattern->pattern);
  } else if (const auto* matches = std::get_if<NorvelRule::Matches>(&rule.value)) {
    out.arguments = out.arguments || !std::holds_alternative<Referent>(matches->form);
  }
  for_each_sub_rule(rule, [&](const NorvelRule& sub) { collect_own_uses(sub, out); });
}

// Writes into each local utility whether it reaches itself and whether it uses captures or
// arguments, through the utilities it uses too. `names` are the utilities, `nesting` their uses.
void learn_util_graph(const LocalUtils& local, const std::vector<std::string_view>& names,
                      std::unordered_map<std::string_view, Nesting>& nesting) {
  for (std::string_view name : names) {
    LocalUtil& util = *local.find(name)->second;
    OwnUses own;
    collect_own_uses(util.rule, own);
    util.uses_captures = own.captures;
    util.uses_arguments = own.arguments;
    // whether a walk over the uses from this utility comes back to it
    std::set<std::string_view> seen;
    std::vector<std::string_view> pending{name};
    util.reaches_itself = false;
    while (!pending.empty() && !util.reaches_itself) {
      const std::string_view at = pending.back();
      pending.pop_back();
      for (const Use& use : nesting[at].uses) {
        if (use.name == name) util.reaches_itself = true;
        if (seen.insert(use.name).second) pending.push_back(use.name);
      }
    }
  }
  // a utility that uses one with captures or arguments has them too: spread until nothing changes
  for (bool changed = true; changed;) {
    changed = false;
    for (std::string_view name : names) {
      LocalUtil& util = *local.find(name)->second;
      for (const Use& use : nesting[name].uses) {
        const LocalUtil& used = *local.find(use.name)->second;
        if ((used.uses_captures && !util.uses_captures) || (used.uses_arguments && !util.uses_arguments)) {
          util.uses_captures = util.uses_captures || used.uses_captures;
          util.uses_arguments = util.uses_arguments || used.uses_arguments;
          changed = true;
        }
      }
    }
  }
}

std::expected<void, RuleSerializeError> check_references(const NorvelRule& rule,
                                                         std::set<std::string, std::less<>>& callees);

std::expected<void, RuleSerializeError> check_call_references(const Call& call,
                                                              std::set<std::string, std::less<>>& callees) {
  if (callees.contains(call.callee)) return {};
  callees.insert(call.callee);
  std::expected<void, RuleSerializeError> result;
  for (const auto& [name, arg] : *call.args) {
    result = check_references(*arg, callees);
    if (!result) break;
  }
  if (result && !call.registration.global_param_utils()->contains(call.callee)) {
    if (call.registration.local_utils()->contains(call.callee) ||
        call.registration.global_utils()->contains(call.callee)) {
      result =
          fail(RuleSerializeError::InvalidUtils{UtilityError{UtilityError::UnexpectedUtilityArguments{call.callee}}});
    } else {
      result =
          fail(RuleSerializeError::MatchesReference{ReferentRuleError{ReferentRuleError::UndefinedUtil{call.callee}}});
    }
  }
  callees.erase(call.callee);
  return result;
}

std::expected<void, RuleSerializeError> check_references(const NorvelRule& rule,
                                                         std::set<std::string, std::less<>>& callees) {
  if (const auto* matches = std::get_if<NorvelRule::Matches>(&rule.value)) {
    if (const auto* call = std::get_if<Call>(&matches->form)) return check_call_references(*call, callees);
    if (const auto* referent = std::get_if<Referent>(&matches->form)) {
      const RegistrationRef& registration = referent->registration;
      if (registration.local_utils()->contains(referent->name) ||
          registration.global_utils()->contains(referent->name)) {
        return {};
      }
      if (registration.global_param_utils()->contains(referent->name)) {
        return fail(
            RuleSerializeError::InvalidUtils{UtilityError{UtilityError::MissingUtilityArguments{referent->name}}});
      }
      return fail(
          RuleSerializeError::MatchesReference{ReferentRuleError{ReferentRuleError::UndefinedUtil{referent->name}}});
    }
    return {};
  }
  std::expected<void, RuleSerializeError> result;
  for_each_sub_rule(rule, [&](const NorvelRule& sub) {
    if (result) result = check_references(sub, callees);
  });
  return result;
}

}  // namespace

std::expected<void, UtilityError> check_util_id(std::string_view id) {
  if (id.empty() || id.find_first_of("(),=") != std::string_view::npos) {
    return std::unexpected(UtilityError{UtilityError::InvalidUtilityId{std::string(id)}});
  }
  return {};
}

std::expected<std::vector<std::string>, ReferentRuleError> order_utils(const UtilMap& utils) {
  struct Frame {
    std::string_view id;
    std::vector<std::string_view> uses;
    std::size_t next = 0;
  };
  std::unordered_map<std::string_view, Visit> state;
  std::vector<std::string> order;
  order.reserve(utils.size());
  std::vector<Frame> stack;
  const auto enter = [&](const auto& entry) {
    state[entry.first] = Visit::InProgress;
    Frame frame{entry.first, {}, 0};
    collect_used_names(entry.second, frame.uses);
    stack.push_back(std::move(frame));
  };
  for (const auto& entry : utils) {
    if (state.contains(entry.first)) continue;
    enter(entry);
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next == top.uses.size()) {
        state[top.id] = Visit::Done;
        order.emplace_back(top.id);
        stack.pop_back();
        continue;
      }
      const std::string_view used = top.uses[top.next++];
      const auto seen = state.find(used);
      if (seen != state.end()) {
        if (seen->second == Visit::InProgress) {
          return std::unexpected(ReferentRuleError{ReferentRuleError::CyclicRule{std::string(used)}});
        }
        continue;
      }
      const auto util = utils.find(used);
      if (util != utils.end()) enter(*util);  // names that are not local utilities are not followed
    }
  }
  return order;
}

std::expected<void, ReferentRuleError> register_local_util(const RuleRegistration& registration, const std::string& id,
                                                           NorvelRule rule) {
  LocalUtils& local = *registration.local_utils;
  if (local.contains(id)) return std::unexpected(ReferentRuleError{ReferentRuleError::DuplicateRule{id}});
  const bool cyclic = rule_refers_to(rule, id);
  auto kinds = rule_candidate_kinds(rule);
  local.emplace(id, std::make_shared<LocalUtil>(LocalUtil{std::move(rule), std::move(kinds)}));
  if (cyclic) return std::unexpected(ReferentRuleError{ReferentRuleError::CyclicRule{id}});
  return {};
}

std::expected<void, ReferentRuleError> check_local_utils(const RuleRegistration& registration) {
  const LocalUtils& local = *registration.local_utils;
  std::vector<std::string_view> names;
  names.reserve(local.size());
  for (const auto& entry : local) names.push_back(entry.first);
  std::ranges::sort(names);  // so that the utility named by an error does not depend on hashing
  std::unordered_map<std::string_view, Nesting> nesting;
  for (std::string_view name : names) measure(local.find(name)->second->rule, 1, false, local, nesting[name]);
  // cycles on one node first, then the nesting of every chain of distinct utilities
  if (auto stationary = walk_uses(names, nesting, false); !stationary) return stationary;
  if (auto chains = walk_uses(names, nesting, true); !chains) return chains;
  learn_util_graph(local, names, nesting);
  return {};
}

std::expected<NorvelRule, RuleSerializeError> build_matches(SerializableMatches matches, const DeserializeEnv& env) {
  if (auto* name = std::get_if<std::string>(&matches)) {
    const auto& params = env.registration.util_params;
    if (params && params->contains(*name)) {
      return NorvelRule{NorvelRule::Matches{NorvelRule::Matches::ParamRef{std::move(*name), env.registration.weak()}}};
    }
    return NorvelRule{NorvelRule::Matches{Referent{std::move(*name), env.registration.weak()}}};
  }
  return build_util_call(std::move(std::get<UtilityCall>(matches)), env);
}

std::expected<void, RuleSerializeError> check_rule_references(const NorvelRule& rule) {
  std::set<std::string, std::less<>> callees;
  return check_references(rule, callees);
}

void local_utils_defined_vars(const RuleRegistration& registration, DefinedVars& out) {
  for (const auto& [name, util] : *registration.local_utils) rule_defined_vars(util->rule, out);
}

namespace {

// A global utility matches with an environment of its own. Kept out of `match_referent`, which a
// utility that reaches itself recurses through: the environment would weigh on every level.
[[gnu::noinline]] std::optional<Node> match_global_util(const Referent& referent, const Node& node, TreeLinks& links) {
  const auto global = referent.registration.global_utils();
  if (const auto core = global->find(referent.name); core != global->end()) {
    EnvView own = EnvView::owning(norvel_core::MetaVarEnv{});
    return match_rule_core_with_env(*core->second, node, own, nullptr, links);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Node> match_referent(const Referent& referent, const TreeLinks::Site& site, EnvView& env,
                                   TreeLinks& links) {
  const auto local = referent.registration.local_utils();
  if (const auto util = local->find(referent.name); util != local->end()) {
    if (util->second->remembered()) return match_remembered(*util->second, site, env, links);
    return match_rule(util->second->rule, site, env, links);
  }
  return match_global_util(referent, site.node, links);
}

}  // namespace norvel_config

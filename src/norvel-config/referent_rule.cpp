// Utility ordering, registration, references and matching by name. The walks over chains of
// utilities use explicit stacks; recursion only follows one rule tree, whose depth the YAML
// reader and the selector parser bound.
#include "norvel-config/referent_rule.hpp"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "norvel-config/match_rule.hpp"
#include "norvel-config/parameterized_util.hpp"
#include "norvel-config/rule_core.hpp"
#include "platform/overloaded.hpp"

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

// The names a utility's rule object uses, through every sub-rule, in the order of its keys.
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
  for (const auto* relation : {&rule.inside, &rule.has, &rule.precedes, &rule.follows}) {
    if (!*relation) continue;
    collect_used_names((**relation)->rule, out);
    if (const auto* stop = std::get_if<Box<SerializableRule>>(&(**relation)->stop_by)) collect_used_names(**stop, out);
  }
  if (rule.nth_child) {
    if (const auto* complex = std::get_if<NthChildComplex>(&*rule.nth_child); complex && complex->of_rule) {
      collect_used_names(**complex->of_rule, out);
    }
  }
}

// One utility's levels: the height of its own tree, and the level of each local utility it uses.
struct Nesting {
  std::size_t height = 0;
  std::vector<std::pair<std::size_t, std::string_view>> uses;
};

void measure(const NorvelRule& rule, std::size_t level, const LocalUtils& local, Nesting& out) {
  out.height = std::max(out.height, level);
  if (const auto* matches = std::get_if<NorvelRule::Matches>(&rule.value)) {
    if (const auto* referent = std::get_if<Referent>(&matches->form); referent && local.contains(referent->name)) {
      out.uses.emplace_back(level, referent->name);
    }
  }
  for_each_sub_rule(rule, [&](const NorvelRule& sub) { measure(sub, level + 1, local, out); });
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
  local.emplace(id, std::make_shared<const LocalUtil>(LocalUtil{std::move(rule), std::move(kinds)}));
  if (cyclic) return std::unexpected(ReferentRuleError{ReferentRuleError::CyclicRule{id}});
  return {};
}

bool rule_refers_to(const NorvelRule& rule, std::string_view name) {
  return std::visit(
      platform::Overloaded{
          [&](const NorvelRule::Not& n) { return rule_refers_to(*n.rule, name); },
          [&](const NorvelRule::All& a) {
            return std::ranges::any_of(a.rules, [&](const NorvelRule& r) { return rule_refers_to(r, name); });
          },
          [&](const NorvelRule::Any& a) {
            return std::ranges::any_of(a.rules, [&](const NorvelRule& r) { return rule_refers_to(r, name); });
          },
          [&](const NorvelRule::Matches& m) {
            if (const auto* referent = std::get_if<Referent>(&m.form)) return referent->name == name;
            const auto* call = std::get_if<Call>(&m.form);
            if (call == nullptr) return false;
            return call->callee == name ||
                   std::ranges::any_of(*call->args, [&](const auto& arg) { return rule_refers_to(*arg.second, name); });
          },
          [](const auto&) { return false; },
      },
      rule.value);
}

std::expected<void, ReferentRuleError> check_local_utils(const RuleRegistration& registration) {
  const LocalUtils& local = *registration.local_utils;
  std::vector<std::string_view> names;
  names.reserve(local.size());
  for (const auto& entry : local) names.push_back(entry.first);
  std::ranges::sort(names);  // so that the utility named by an error does not depend on hashing
  std::unordered_map<std::string_view, Nesting> nesting;
  for (std::string_view name : names) measure(local.find(name)->second->rule, 1, local, nesting[name]);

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
          const std::size_t level = nesting[parent.name].uses[parent.next - 1].first;
          parent.depth = std::max(parent.depth, level + depth[top.name]);
        }
        continue;
      }
      const auto [level, used] = own.uses[top.next++];
      const auto seen = state.find(used);
      if (seen == state.end()) {
        state[used] = Visit::InProgress;
        stack.push_back({used, 0, nesting[used].height});
      } else if (seen->second == Visit::InProgress) {
        return std::unexpected(ReferentRuleError{ReferentRuleError::CyclicRule{std::string(used)}});
      } else {
        top.depth = std::max(top.depth, level + depth[used]);
      }
    }
  }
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

void rule_defined_vars(const NorvelRule& rule, DefinedVars& out) {
  if (const auto* pattern = std::get_if<NorvelRule::Pattern>(&rule.value)) {
    norvel_core::pattern_defined_vars(pattern->pattern, out);
    return;
  }
  if (const auto* matches = std::get_if<NorvelRule::Matches>(&rule.value)) {
    if (const auto* call = std::get_if<Call>(&matches->form)) out.insert(call->arg_vars.begin(), call->arg_vars.end());
    return;
  }
  for_each_sub_rule(rule, [&](const NorvelRule& sub) { rule_defined_vars(sub, out); });
}

void local_utils_defined_vars(const RuleRegistration& registration, DefinedVars& out) {
  for (const auto& [name, util] : *registration.local_utils) rule_defined_vars(util->rule, out);
}

std::optional<Node> match_referent(const Referent& referent, const Node& node, EnvView& env, TreeLinks& links) {
  const auto local = referent.registration.local_utils();
  if (const auto util = local->find(referent.name); util != local->end()) {
    return match_rule(util->second->rule, node, env, links);
  }
  const auto global = referent.registration.global_utils();
  if (const auto core = global->find(referent.name); core != global->end()) {
    EnvView own = EnvView::owning(norvel_core::MetaVarEnv{});
    return match_rule_core_with_env(*core->second, node, own, nullptr, links);
  }
  return std::nullopt;
}

}  // namespace norvel_config

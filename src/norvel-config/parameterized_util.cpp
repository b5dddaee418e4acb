// Utility calls: the build checks in their fixed order, and matching through the per-thread
// call state.
#include "norvel-config/parameterized_util.hpp"

#include <algorithm>
#include <deque>
#include <memory>
#include <utility>

#include "norvel-config/match_rule.hpp"
#include "norvel-config/rule_names.hpp"

namespace norvel_config {
namespace {

using norvel_core::EnvView;
using norvel_core::MetaVarEnv;
using norvel_core::Node;
using Call = NorvelRule::Matches::Call;

std::unexpected<RuleSerializeError> fail_utils(auto variant) {
  return std::unexpected(RuleSerializeError{RuleSerializeError::InvalidUtils{UtilityError{std::move(variant)}}});
}
std::unexpected<RuleSerializeError> fail_reference(auto variant) {
  return std::unexpected(
      RuleSerializeError{RuleSerializeError::MatchesReference{ReferentRuleError{std::move(variant)}}});
}

// The arguments of one running call, and the frame of the call around it.
struct UtilArgFrame {
  // Shared ownership keeps the argument rules alive for as long as a frame refers to them.
  std::shared_ptr<const CallArgs> args;
  std::shared_ptr<const UtilArgFrame> enclosing;
};

// What this thread's running calls keep. The argument environments live in a deque, so an
// environment stays where it is while nested calls push and pop theirs.
struct CallState {
  // Null while no call is running on this thread.
  std::shared_ptr<const UtilArgFrame> current;
  std::deque<MetaVarEnv> arg_envs;
};

CallState& call_state() {
  thread_local CallState state;
  return state;
}

// Makes `frame` the current one for the guard's life.
class FrameGuard {
 public:
  // `frame` may be null: the arguments of an outermost call are matched with no frame current.
  explicit FrameGuard(std::shared_ptr<const UtilArgFrame> frame) : previous_(std::move(call_state().current)) {
    call_state().current = std::move(frame);
  }
  FrameGuard(const FrameGuard&) = delete;
  FrameGuard& operator=(const FrameGuard&) = delete;
  ~FrameGuard() { call_state().current = std::move(previous_); }

 private:
  std::shared_ptr<const UtilArgFrame> previous_;
};

// Pushes a fresh argument environment for the guard's life.
class ArgEnvGuard {
 public:
  ArgEnvGuard() { call_state().arg_envs.emplace_back(); }
  ArgEnvGuard(const ArgEnvGuard&) = delete;
  ArgEnvGuard& operator=(const ArgEnvGuard&) = delete;
  ~ArgEnvGuard() { call_state().arg_envs.pop_back(); }
  // This is the guard's own environment only while no nested call is running, as it takes the top
  // of the stack.
  MetaVarEnv& env() { return call_state().arg_envs.back(); }
};

// Counts a call's `kCallLevels` against the match's bound for the guard's life.
class CallLevels {
 public:
  explicit CallLevels(MatchRecursion& recursion) : recursion_(recursion) { recursion_.level += kCallLevels; }
  CallLevels(const CallLevels&) = delete;
  CallLevels& operator=(const CallLevels&) = delete;
  ~CallLevels() { recursion_.level -= kCallLevels; }

 private:
  MatchRecursion& recursion_;
};

// Copies the captures of `names` from `source` into what `target` sees; on a conflict
// nothing of `target` changes.
bool merge_into(const MetaVarEnv& source, EnvView& target, const auto& names) {
  // The merge works on a borrowed view and reaches `target` only through `commit`, so a failure
  // halfway leaves no partial captures behind.
  EnvView merged = target.borrow();
  if (!norvel_core::merge_env_captures(source, merged.to_mut(), names)) return false;
  target.commit(std::move(merged));
  return true;
}

}  // namespace

std::expected<NorvelRule, RuleSerializeError> build_util_call(UtilityCall call, const DeserializeEnv& env) {
  if (call.empty()) return fail_utils(UtilityError::InvalidUtilityCall{});
  const RuleRegistration& registration = env.registration;
  std::vector<NorvelRule> calls;
  for (auto& [callee, args] : call) {
    // Parameters are looked up before global utilities, so a parameter of the utility being built
    // hides a global one of the same name, and it cannot take arguments.
    if (registration.util_params && registration.util_params->contains(callee)) {
      return fail_utils(UtilityError::UtilityParameterCalled{callee});
    }
    const auto util = registration.global_param_utils->find(callee);
    if (util == registration.global_param_utils->end()) {
      // The callee has no parameters if it exists at all, so the error tells a plain utility given
      // arguments from an unknown name.
      if (util_exists(registration, callee)) return fail_utils(UtilityError::UnexpectedUtilityArguments{callee});
      return fail_reference(ReferentRuleError::UndefinedUtil{callee});
    }
    const std::vector<std::string>& params = util->second->params;
    for (const auto& [arg, rule] : args) {
      if (std::ranges::find(params, arg) == params.end()) {
        return fail_utils(UtilityError::UnknownUtilityArgument{callee, arg});
      }
    }
    // Every argument name is known to be a parameter by now, and parameters are distinct, so equal
    // sizes mean that none is missing. Otherwise the first missing one in declaration order is
    // reported.
    if (args.size() < params.size()) {
      for (const std::string& param : params) {
        if (!args.contains(param)) return fail_utils(UtilityError::MissingUtilityArgument{callee, param});
      }
    }
    auto built = std::make_shared<CallArgs>();
    for (auto& [arg, rule] : args) {
      auto one = build_rule(std::move(rule), env);
      if (!one) return std::unexpected(std::move(one.error()));
      built->emplace(arg, std::make_shared<const NorvelRule>(std::move(*one)));
    }
    // Runs after all arguments are built, so an error in building any argument is reported before
    // a cycle. An argument of a call to `callee` may not refer to `callee` again.
    for (const auto& [arg, rule] : *built) {
      if (rule_refers_to(*rule, callee)) return fail_reference(ReferentRuleError::CyclicRule{callee});
    }
    DefinedVars defined;
    for (const auto& [arg, rule] : *built) rule_defined_vars(*rule, defined);
    Call compiled{callee, std::move(built), {}, registration.weak()};
    // The names are copied into strings that the compiled call owns.
    for (std::string_view name : defined) compiled.arg_vars.emplace(name);
    calls.push_back(NorvelRule{NorvelRule::Matches{std::move(compiled)}});
  }
  // A single call is returned bare; several must all match the same node.
  if (calls.size() == 1) return std::move(calls.front());
  return make_all(std::move(calls));
}

std::optional<Node> match_util_call(const Call& call, const Node& node, EnvView& env, TreeLinks& links) {
  const auto utils = call.registration.global_param_utils();
  const auto util = utils->find(call.callee);
  if (util == utils->end()) return std::nullopt;
  std::optional<Node> found;
  MetaVarEnv args;
  {
    CallLevels levels(links.recursion);
    ArgEnvGuard arg_env;
    // The new frame links to the one current now, so that references inside the arguments can
    // later be resolved in the scope of this call's own caller.
    FrameGuard frame(std::make_shared<const UtilArgFrame>(UtilArgFrame{call.args, call_state().current}));
    // Captures made by the utility's body stay in this environment and end with the block.
    EnvView own = EnvView::owning(MetaVarEnv{});
    found = match_rule_core_with_env(util->second->core, node, own, nullptr, links);
    // Must happen inside the block: the guard pops the argument environment at its end.
    if (found) args = std::move(arg_env.env());
  }
  if (!found || call.arg_vars.empty()) return found;
  // If the caller has already bound a name to something that conflicts with the argument's
  // capture, the whole call fails to match and `env` keeps its captures.
  if (!merge_into(args, env, call.arg_vars)) return std::nullopt;
  return found;
}

std::optional<Node> match_param_ref(const NorvelRule::Matches::ParamRef& param, const Node& node, EnvView& env,
                                    TreeLinks& links) {
  CallState& state = call_state();
  if (!state.current) return std::nullopt;
  const auto arg = state.current->args->find(param.name);
  if (arg == state.current->args->end()) return std::nullopt;
  // Both pointers are copied before a `FrameGuard` replaces `state.current`, through which they
  // are reached.
  const std::shared_ptr<const NorvelRule> rule = arg->second;
  const std::shared_ptr<const UtilArgFrame> enclosing = state.current->enclosing;
  if (state.arg_envs.empty()) {
    FrameGuard frame(enclosing);
    return match_rule(*rule, node, env, links);
  }
  MetaVarEnv& top = state.arg_envs.back();
  // The trial starts from what earlier arguments of this call captured, so this one is matched
  // against those captures; a failed match drops the trial.
  EnvView trial = EnvView::owning(top);
  std::optional<Node> found;
  {
    // The argument is matched in its writer's scope. If a utility with parameter X passes
    // `matches: X` as the argument X of another, the inner X must find the outer call's argument;
    // in the current frame it would find itself without end.
    FrameGuard frame(enclosing);
    found = match_rule(*rule, node, trial, links);
  }
  if (!found) return std::nullopt;
  DefinedVars names;
  rule_defined_vars(*rule, names);
  // Built from `top` only after the match, because a parameter reference inside the argument
  // writes its captures to the same `top`; assigning the trial instead would lose them.
  EnvView target(top);
  if (!merge_into(trial.get(), target, names)) return std::nullopt;
  // `target` views `top`, so it is turned into an environment of its own before `top` is
  // overwritten.
  top = std::move(target).into_owned();
  return found;
}

}  // namespace norvel_config

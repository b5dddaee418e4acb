// Utility rules used by name: utility ids, the order in which a rule core builds its
// utilities, their registration, the compiled `matches` forms, the reference test, the
// meta-variables that rules define, and matching a utility referred to by name.
//
// A utility may not reach itself on the node it matches (through `matches`, `all`, `any`, `not`
// or the `ofRule` of `nthChild`): matching it would never end. It may reach itself through
// `inside`, `has`, `precedes` or `follows`, which move to other nodes: matching remembers such a
// utility's result on each node and never recurses deeper than a thread's stack allows
// (match_rule.hpp). Chains of distinct utilities are bounded when they are
// built, so that matching them always fits the stack of a scanning thread.
#pragma once

#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvel-config/build_rule.hpp"
#include "norvel-config/kind_set.hpp"
#include "norvel-config/norvel_rule.hpp"
#include "norvel-config/registration.hpp"
#include "norvel-config/rule_errors.hpp"
#include "norvel-config/rule_names.hpp"
#include "norvel-config/serializable_rule.hpp"
#include "norvel-config/tree_links.hpp"
#include "norvel-core/meta_var_env.hpp"

namespace norvel_config {

// How many rule levels a utility may nest, counting the levels of the utilities it uses. Each
// level costs matching about half a kilobyte of stack (three times that under the sanitizers),
// so a chain at the limit matches within a small worker stack, with room for the rule that
// uses it.
inline constexpr std::size_t kMaxRuleNesting = 256;

// A registered local utility; its candidate kinds are computed once, when it is registered.
struct LocalUtil {
  NorvelRule rule;
  std::optional<KindSet> kinds;
  // Set by `check_local_utils`, before any match, from the registration's utilities as one graph:
  // whether the utility reaches itself (through `inside`, `has`, `precedes` or `follows`);
  bool reaches_itself = false;
  // whether what it matches may depend on the captures bound before it or add captures (a
  // pattern with a named meta-variable, in it or in a utility it uses);
  bool uses_captures = true;
  // whether it uses a parameter or calls a parameterized utility, in it or through a utility it
  // uses: its match then depends on the arguments of the calls in progress.
  bool uses_arguments = true;
  // The matcher remembers its results per node and captures bound before it (match_rule.hpp).
  std::uint64_t memo_id = new_memo_id();

  // Whether its results on a node are remembered for the rest of the tree: the match of a utility
  // that reaches itself is a chain over the nodes it moves to, walked once this way.
  bool remembered() const { return reaches_itself && !uses_arguments; }
};

// The `utils` of a rule core as read: id -> rule object.
using UtilMap = std::map<std::string, SerializableRule, std::less<>>;

// An id may not be empty nor contain `(`, `)`, `,` or `=`.
std::expected<void, UtilityError> check_util_id(std::string_view id);

// The ids of `utils`, each after the local utilities its rule uses on the node it matches;
// `CyclicRule` naming the utility at which the walk meets a cycle again.
std::expected<std::vector<std::string>, ReferentRuleError> order_utils(const UtilMap& utils);

// Adds a compiled utility; `DuplicateRule` when the id is taken, `CyclicRule` when the rule
// refers to itself.
std::expected<void, ReferentRuleError> register_local_util(const RuleRegistration& registration, const std::string& id,
                                                           NorvelRule rule);

// The local utilities of a registration checked as one graph (a utility may name one that a
// later rewriter registers): no cycle on one node, and no chain of distinct utilities nested
// deeper than `kMaxRuleNesting`. Then sets what each `LocalUtil` says of the graph.
std::expected<void, ReferentRuleError> check_local_utils(const RuleRegistration& registration);

// A `matches` value: a name (`ParamRef` for a parameter of the utility being built, else
// `Referent`) or a call.
std::expected<NorvelRule, RuleSerializeError> build_matches(SerializableMatches matches, const DeserializeEnv& env);

// Every name that the rule uses resolves in its registration, with the arguments its utility
// requires. A utility's own rule is not visited.
std::expected<void, RuleSerializeError> check_rule_references(const NorvelRule& rule);

// Adds the meta-variables that every local utility defines.
void local_utils_defined_vars(const RuleRegistration& registration, DefinedVars& out);

// A local utility is matched with the caller's environment (its captures land there); a
// global one as a whole rule core with an environment of its own, which is dropped.
// A local utility that reaches itself has its outcomes remembered (remembered_util.hpp).
std::optional<norvel_core::Node> match_referent(const NorvelRule::Matches::Referent& referent,
                                                const TreeLinks::Site& site, norvel_core::EnvView& env,
                                                TreeLinks& links);

}  // namespace norvel_config

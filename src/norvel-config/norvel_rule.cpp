// Candidate kinds of compiled rules and the composite constructors.
#include "norvel-config/norvel_rule.hpp"

#include <algorithm>
#include <atomic>

#include "norvel-config/parameterized_util.hpp"
#include "norvel-config/referent_rule.hpp"
#include "norvel-config/rule_core.hpp"
#include "platform/overloaded.hpp"

namespace norvel_config {
namespace {

// A local utility's kinds as computed when it was registered, else a global utility's, else
// none; a call has its callee's.
std::optional<KindSet> matches_candidate_kinds(const NorvelRule::Matches& matches) {
  // A local utility hides a global one of the same name: once the name is found locally, its kinds
  // are returned even when they are absent, and the global table is not asked.
  if (const auto* referent = std::get_if<NorvelRule::Matches::Referent>(&matches.form)) {
    const auto local = referent->registration.local_utils();
    if (const auto util = local->find(referent->name); util != local->end()) return util->second->kinds;
    const auto global = referent->registration.global_utils();
    if (const auto core = global->find(referent->name); core != global->end()) return core->second->kinds;
    // An unregistered name gives no kinds, which means no restriction, not that nothing can match.
    return std::nullopt;
  }
  if (const auto* call = std::get_if<NorvelRule::Matches::Call>(&matches.form)) {
    const auto utils = call->registration.global_param_utils();
    if (const auto util = utils->find(call->callee); util != utils->end()) return util->second->core.kinds;
  }
  // A parameter reference ends here too: its argument is known only while a call runs, so it
  // cannot narrow the kinds.
  return std::nullopt;
}

// The kinds that the first check of `rule` admits, from the rule alone.
std::optional<KindSet> admitted_kinds(const NorvelRule& rule) {
  if (const auto* pattern = std::get_if<NorvelRule::Pattern>(&rule.value)) {
    const auto kind = norvel_core::pattern_candidate_kinds(pattern->pattern);
    if (!kind) return std::nullopt;
    KindSet set;
    set.insert(*kind);
    return set;
  }
  if (const auto* kind = std::get_if<NorvelRule::Kind>(&rule.value)) {
    KindSet set;
    set.insert(kind->id);
    return set;
  }
  // Composites carry the set that `make_all` or `make_any` stored, so their items are not walked
  // again.
  if (const auto* all = std::get_if<NorvelRule::All>(&rule.value)) return all->kinds;
  if (const auto* any = std::get_if<NorvelRule::Any>(&rule.value)) return any->kinds;
  return std::nullopt;
}

}  // namespace

// `kinds` is read from the member `rule`, not from `related`, which is already null after the
// move. This relies on `rule` being declared before `kinds`, since members are initialised in
// declaration order.
Relational::Relational(std::unique_ptr<NorvelRule> related, StopBy stop, std::optional<std::uint16_t> field_id)
    : rule(std::move(related)),
      stop_by(std::move(stop)),
      field(field_id),
      kinds(rule ? admitted_kinds(*rule) : std::nullopt) {}

// Without an `of_rule` the kinds stay absent, so siblings of any kind count. As in `Relational`,
// the member is read because the parameter has been moved from.
NorvelRule::NthChild::NthChild(NthChildFormula position, std::unique_ptr<NorvelRule> counted, bool reversed)
    : formula(std::move(position)),
      of_rule(std::move(counted)),
      reverse(reversed),
      of_rule_kinds(of_rule ? admitted_kinds(*of_rule) : std::nullopt) {}

std::uint64_t new_memo_id() {
  static std::atomic<std::uint64_t> issued{0};
  // The atomic increment alone makes the numbers unique across threads; relaxed order is enough
  // because no other data is published through the counter. The first number is 1.
  return issued.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::unique_ptr<NorvelRule> boxed(NorvelRule rule) { return std::make_unique<NorvelRule>(std::move(rule)); }

NorvelRule make_all(std::vector<NorvelRule> rules) {
  // Absent means unrestricted, so an empty `all` admits any kind. With sub-rules admitting {3, 5},
  // any kind and {5, 7}, the result is {5}. A present but empty set is different: no kind
  // satisfies every sub-rule.
  std::optional<KindSet> kinds;
  for (const NorvelRule& rule : rules) {
    auto sub = rule_candidate_kinds(rule);
    if (!sub) continue;  // a sub-rule without candidate kinds does not restrict
    kinds = kinds ? KindSet::intersection(*kinds, *sub) : std::move(*sub);
  }
  return NorvelRule{NorvelRule::All{std::move(rules), std::move(kinds)}};
}

NorvelRule make_any(std::vector<NorvelRule> rules) {
  // The union starts from a present, empty set, so an `any` without items admits no kind at all.
  std::optional<KindSet> kinds = KindSet{};
  for (const NorvelRule& rule : rules) {
    auto sub = rule_candidate_kinds(rule);
    if (!sub) {
      // One item that may match any kind makes the whole `any` unrestricted. The loop must end
      // here, because the union below dereferences `kinds`.
      kinds.reset();
      break;
    }
    kinds = KindSet::union_of(*kinds, *sub);
  }
  return NorvelRule{NorvelRule::Any{std::move(rules), std::move(kinds)}};
}

bool pattern_captures(const norvel_core::Pattern& pattern) {
  const auto nodes = pattern.nodes();
  return std::any_of(nodes.begin(), nodes.end(), [](const norvel_core::PatternNode& node) {
    const norvel_core::MetaVariable* var = node.meta_var();
    return var != nullptr && var->captured_name().has_value();
  });
}

std::optional<KindSet> rule_candidate_kinds(const NorvelRule& rule) {
  auto single = [](std::optional<std::uint16_t> kind) -> std::optional<KindSet> {
    if (!kind) return std::nullopt;
    KindSet set;
    set.insert(*kind);
    return set;
  };
  return std::visit(platform::Overloaded{
                        [&](const NorvelRule::Pattern& p) {
                          return single(norvel_core::pattern_candidate_kinds(p.pattern));
                        },
                        [&](const NorvelRule::Kind& k) { return single(k.id); },
                        [](const NorvelRule::NthChild& n) -> std::optional<KindSet> {
                          // The node itself must be among the counted siblings, so it is limited
                          // to the kinds of the `ofRule`; a bare position limits nothing.
                          if (!n.of_rule) return std::nullopt;
                          return rule_candidate_kinds(*n.of_rule);
                        },
                        [](const NorvelRule::All& a) { return a.kinds; },
                        [](const NorvelRule::Matches& m) { return matches_candidate_kinds(m); },
                        [](const NorvelRule::Any& a) { return a.kinds; },
                        [](const auto&) -> std::optional<KindSet> { return std::nullopt; },
                    },
                    rule.value);
}

}  // namespace norvel_config

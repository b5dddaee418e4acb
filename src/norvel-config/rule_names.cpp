// The names of a compiled rule: its references to utilities, through every form that can name
// one, and the meta-variables that its patterns and its calls' arguments define.
#include "norvel-config/rule_names.hpp"

#include <algorithm>
#include <variant>

#include "norvel-core/pattern.hpp"
#include "platform/overloaded.hpp"

namespace norvel_config {
namespace {

using Referent = NorvelRule::Matches::Referent;
using Call = NorvelRule::Matches::Call;

}  // namespace

// Searches depth first and stops at the first match. Forms without a case of their own answer
// false, with no look at rules they may hold.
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
            // The callee is compared first; then the argument rules are searched, since a
            // reference can sit inside an argument.
            return call->callee == name ||
                   std::ranges::any_of(*call->args, [&](const auto& arg) { return rule_refers_to(*arg.second, name); });
          },
          [](const auto&) { return false; },
      },
      rule.value);
}

// Names from several sub-rules merge in the set, so duplicates vanish. The views must not outlive
// the rule.
void rule_defined_vars(const NorvelRule& rule, DefinedVars& out) {
  if (const auto* pattern = std::get_if<NorvelRule::Pattern>(&rule.value)) {
    norvel_core::pattern_defined_vars(pattern->pattern, out);
    return;
  }
  if (const auto* matches = std::get_if<NorvelRule::Matches>(&rule.value)) {
    // A call adds the variables of its arguments only. A plain reference adds nothing, and neither
    // form looks into the utility it names.
    if (const auto* call = std::get_if<Call>(&matches->form)) out.insert(call->arg_vars.begin(), call->arg_vars.end());
    return;
  }
  // The remaining forms define nothing themselves, so the walk continues into their sub-rules.
  for_each_sub_rule(rule, [&](const NorvelRule& sub) { rule_defined_vars(sub, out); });
}

}  // namespace norvel_config

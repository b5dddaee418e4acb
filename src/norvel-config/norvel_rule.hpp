// The compiled rule tree `NorvelRule` of one language: atomic matchers (pattern, kind, regex,
// nthChild, range), relational rules with their stop condition and field, the composites
// `All`, `Any`, `Not`, and references to named utility rules (`Matches`). Built once, then
// shared read-only by every scanning thread.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "norvel-config/kind_set.hpp"
#include "norvel-config/nth_child_formula.hpp"
#include "norvel-config/registration.hpp"
#include "norvel-core/pattern.hpp"
#include "platform/regex/regex.hpp"

namespace norvel_config {

struct NorvelRule;

// The argument rules of a utility call, by argument name.
using CallArgs = std::map<std::string, std::shared_ptr<const NorvelRule>, std::less<>>;

// Where a relational search stops: at the nearest related node, at the end, or after the
// first node that the stop rule matches.
struct StopBy {
  enum class Mode { Neighbor, End, StopRule };
  Mode mode = Mode::Neighbor;
  std::unique_ptr<NorvelRule> rule;  // for StopRule
};

// A process-unique number for the facts a matcher remembers about a rule part per tree.
std::uint64_t new_memo_id();

struct Relational {
  Relational(std::unique_ptr<NorvelRule> related, StopBy stop, std::optional<std::uint16_t> field_id);

  std::unique_ptr<NorvelRule> rule;
  StopBy stop_by;
  std::optional<std::uint16_t> field;  // Inside and Has only
  std::uint64_t memo_id = new_memo_id();
  // The kinds of node `rule` can match, read from the rule itself when the relation is made
  // (a pattern's root, a kind, what `all` and `any` admit; utilities are not looked up); none
  // when any kind may. A search passes over nodes of other kinds without trying the rule.
  std::optional<KindSet> kinds;
};

struct NorvelRule {
  struct Pattern {
    norvel_core::Pattern pattern;
  };
  struct Kind {
    std::uint16_t id;
  };
  struct Regex {
    platform::regex::Regex regex;
  };
  struct NthChild {
    NthChild(NthChildFormula position, std::unique_ptr<NorvelRule> counted, bool reversed);

    NthChildFormula formula;
    std::unique_ptr<NorvelRule> of_rule;
    bool reverse = false;
    std::uint64_t memo_id = new_memo_id();
    // The kinds of node `of_rule` can match, read from it as `Relational::kinds` is.
    std::optional<KindSet> of_rule_kinds;
  };
  // Zero-based lines and character columns of the node's start and end.
  struct Range {
    std::size_t start_line;
    std::optional<std::size_t> start_column;
    std::size_t end_line;
    std::optional<std::size_t> end_column;
  };
  struct Inside {
    Relational relation;
  };
  struct Has {
    Relational relation;
  };
  struct Precedes {
    Relational relation;
  };
  struct Follows {
    Relational relation;
  };
  struct All {
    std::vector<NorvelRule> rules;
    std::optional<KindSet> kinds;
  };
  struct Any {
    std::vector<NorvelRule> rules;
    std::optional<KindSet> kinds;
  };
  struct Not {
    std::unique_ptr<NorvelRule> rule;
  };
  // A utility rule used by name. The forms never own the utility: they reach it through the
  // registration, by name, at match time.
  struct Matches {
    // A parameter of the parameterized utility whose body holds it.
    struct ParamRef {
      std::string name;
      RegistrationRef registration;
    };
    // A local or global utility.
    struct Referent {
      std::string name;
      RegistrationRef registration;
    };
    // A global parameterized utility called with argument rules, which are shared with the
    // frames of running calls; `arg_vars` are the meta-variables the arguments define.
    struct Call {
      std::string callee;
      std::shared_ptr<const CallArgs> args;
      std::set<std::string, std::less<>> arg_vars;
      RegistrationRef registration;
    };
    std::variant<ParamRef, Referent, Call> form;
  };

  std::variant<Pattern, Kind, Regex, NthChild, Range, Inside, Has, Precedes, Follows, All, Any, Not, Matches> value;
};

// `All` and `Any` with their candidate kinds computed from the sub-rules.
NorvelRule make_all(std::vector<NorvelRule> rules);
NorvelRule make_any(std::vector<NorvelRule> rules);
std::unique_ptr<NorvelRule> boxed(NorvelRule rule);

// Whether the pattern has a meta-variable that captures: matching it then binds, or compares
// with, the captures of the environment.
bool pattern_captures(const norvel_core::Pattern& pattern);

// The node kinds the rule can match; absent for any kind.
std::optional<KindSet> rule_candidate_kinds(const NorvelRule& rule);

// Calls `visit` on each direct sub-rule, in order: an nthChild's ofRule; a relation's rule,
// then its stop rule; the items of `all` and `any`; the rule of `not`; the arguments of a call.
// The sub-rules are as mutable as `rule`, but for a call's arguments, which are shared and so
// always given read-only.
template <class Rule, class Visit>
requires std::same_as<std::remove_const_t<Rule>, NorvelRule>
void for_each_sub_rule(Rule& rule, Visit&& visit) {
  const auto relation = [&](auto& r) {
    visit(*r.rule);
    if (r.stop_by.rule) visit(*r.stop_by.rule);
  };
  if (auto* nth = std::get_if<NorvelRule::NthChild>(&rule.value)) {
    if (nth->of_rule) visit(*nth->of_rule);
  } else if (auto* inside = std::get_if<NorvelRule::Inside>(&rule.value)) {
    relation(inside->relation);
  } else if (auto* has = std::get_if<NorvelRule::Has>(&rule.value)) {
    relation(has->relation);
  } else if (auto* precedes = std::get_if<NorvelRule::Precedes>(&rule.value)) {
    relation(precedes->relation);
  } else if (auto* follows = std::get_if<NorvelRule::Follows>(&rule.value)) {
    relation(follows->relation);
  } else if (auto* all = std::get_if<NorvelRule::All>(&rule.value)) {
    for (auto& item : all->rules) visit(item);
  } else if (auto* any = std::get_if<NorvelRule::Any>(&rule.value)) {
    for (auto& item : any->rules) visit(item);
  } else if (auto* negated = std::get_if<NorvelRule::Not>(&rule.value)) {
    visit(*negated->rule);
  } else if (const auto* matches = std::get_if<NorvelRule::Matches>(&rule.value)) {
    if (const auto* call = std::get_if<NorvelRule::Matches::Call>(&matches->form)) {
      for (const auto& [name, arg] : *call->args) visit(std::as_const(*arg));
    }
  }
}

}  // namespace norvel_config

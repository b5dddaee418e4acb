// The compiled rule tree `NorvelRule` of one language: atomic matchers (pattern, kind, regex,
// nthChild, range), relational rules with their stop condition and field, and the composites
// `All`, `Any`, `Not`. Built once, then shared read-only by every scanning thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "norvel-config/kind_set.hpp"
#include "norvel-config/nth_child_formula.hpp"
#include "norvel-core/pattern.hpp"
#include "platform/regex/regex.hpp"

namespace norvel_config {

struct NorvelRule;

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
  std::unique_ptr<NorvelRule> rule;
  StopBy stop_by;
  std::optional<std::uint16_t> field;  // Inside and Has only
  std::uint64_t memo_id = new_memo_id();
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
    NthChildFormula formula;
    std::unique_ptr<NorvelRule> of_rule;
    bool reverse = false;
    std::uint64_t memo_id = new_memo_id();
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

  std::variant<Pattern, Kind, Regex, NthChild, Range, Inside, Has, Precedes, Follows, All, Any, Not> value;
};

// `All` and `Any` with their candidate kinds computed from the sub-rules.
NorvelRule make_all(std::vector<NorvelRule> rules);
NorvelRule make_any(std::vector<NorvelRule> rules);
std::unique_ptr<NorvelRule> boxed(NorvelRule rule);

// The node kinds the rule can match; absent for any kind.
std::optional<KindSet> rule_candidate_kinds(const NorvelRule& rule);

}  // namespace norvel_config

// The rule object as read from YAML: `SerializableRule` with its thirteen optional keys and
// the records they hold (`Relation`, `StopCondition`, `PatternStyle`, `SerializableRange`,
// `SerializablePosition`, `SerializableMatches`, `SerializableNthChild`). Plain values with
// no meaning attached; compiling them is `build_rule`'s job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "norvel-core/strictness.hpp"
#include "platform/box.hpp"

namespace norvel_config {

using platform::Box;

// A rule key: absent, or present with a value. A null value is refused when reading, so a
// missing key, an empty string and an empty list stay three different things.
template <class T>
using Maybe = std::optional<T>;

struct SerializableRule;
struct Relation;

struct ContextualPattern {
  std::string context;
  std::optional<std::string> selector;
  std::optional<norvel_core::Strictness> strictness;
};

// A pattern string, or the object form with a context.
using PatternStyle = std::variant<std::string, ContextualPattern>;

struct SerializablePosition {
  std::size_t line = 0;
  std::optional<std::size_t> column;
};

struct SerializableRange {
  SerializablePosition start;
  SerializablePosition end;
};

// A utility call: callee name -> argument name -> argument rule. Later entries replace
// earlier ones of the same name.
using UtilityCall = std::map<std::string, std::map<std::string, SerializableRule>>;
// The name of a utility rule, or a call with arguments.
using SerializableMatches = std::variant<std::string, UtilityCall>;

// A position given as a number or as a formula text such as "2n+1".
using NthChildSimple = std::variant<std::uint64_t, std::string>;

struct NthChildComplex {
  NthChildSimple position;
  std::optional<Box<SerializableRule>> of_rule;
  bool reverse = false;
};

using SerializableNthChild = std::variant<NthChildSimple, NthChildComplex>;

struct StopNeighbor {};
struct StopEnd {};
// `neighbor` (the default), `end`, or a rule object that ends the search.
using StopCondition = std::variant<StopNeighbor, StopEnd, Box<SerializableRule>>;

struct SerializableRule {
  Maybe<PatternStyle> pattern;
  Maybe<std::string> kind;
  Maybe<std::string> regex;
  Maybe<SerializableNthChild> nth_child;
  Maybe<SerializableRange> range;
  Maybe<Box<Relation>> inside;
  Maybe<Box<Relation>> has;
  Maybe<Box<Relation>> precedes;
  Maybe<Box<Relation>> follows;
  Maybe<std::vector<SerializableRule>> all;
  Maybe<std::vector<SerializableRule>> any;
  Maybe<Box<SerializableRule>> not_;
  Maybe<SerializableMatches> matches;
};

struct Relation {
  SerializableRule rule;
  StopCondition stop_by = StopNeighbor{};
  std::optional<std::string> field;
};

}  // namespace norvel_config

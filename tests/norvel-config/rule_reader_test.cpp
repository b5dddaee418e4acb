// The rule-object reader: every message of a refused rule object, nthChild forms, absent against empty.
#include "norvel-config/rule_reader.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace {

using norvel_config::read_serializable_rule;
using norvel_config::testing::yaml_value;

// Takes a bare rule object, without the surrounding document, and returns the message of its
// refusal. "<read>" stands for success and equals none of the expected messages, so accepted and
// refused inputs can share one table.
std::string read_error(const std::string& text) {
  auto rule = read_serializable_rule(yaml_value(text));
  return rule ? std::string("<read>") : rule.error().message;
}

// The order matters beyond the message: it is also the order of elements when a rule is given as a
// list, and of integer keys, where 0 is `pattern` and 12 is `matches`.
constexpr const char* kThirteen =
    "one of `pattern`, `kind`, `regex`, `nthChild`, `range`, `inside`, `has`, `precedes`, `follows`, `all`, `any`, "
    "`not`, `matches`";

// How precise a message is depends on the field. `pattern` and `matches` accept several shapes,
// and when none fits, just the general "did not match any variant" is left, whatever the inner
// cause. Fields with a single shape name the exact type or key that was wrong. Null is refused for
// a rule key such as `pattern`, yet accepted for a relation's `field`, where it means absent.
TEST(RuleReader, MessagesOfRuleObjects) {
  // kThirteen is a plain pointer, so the text before it is made a std::string first; `+` cannot
  // join a literal and a pointer. In the list forms, elements are read before the length is
  // judged: fourteen elements starting with `1` fail on the pattern, while fourteen with thirteen
  // valid ones in front fail on the length. A short list is fine for a rule, whose keys are all
  // optional, but a range needs both ends, and a position needs its second element even if that is
  // null.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{kind: a, foo: 1}", std::string("unknown field `foo`, expected ") + kThirteen},
      {"{inside: {kind: a, foo: 1}}", "<read>"},  // relations drop keys that are not rule keys
      {"{not: }", "Maybe field cannot be null."},
      {"{pattern: ~}", "Maybe field cannot be null."},
      {"{has: null}", "Maybe field cannot be null."},
      {"{inside: {kind: a, field: ~}}", "<read>"},
      {"{has: {kind: a, stopBy: End}}", "unknown variant `End`, expected `neighbor`, `end` or a rule object"},
      {"{has: {kind: a, stopBy: ~}}", "invalid type: unit value, expected `neighbor`, `end` or a rule object"},
      {"{has: {kind: a, stopBy: [x]}}", "invalid type: sequence, expected `neighbor`, `end` or a rule object"},
      {"{has: {kind: a, stopBy: {kind: b, foo: 1}}}", std::string("unknown field `foo`, expected ") + kThirteen},
      {"{has: {kind: a, stopBy: end, stopBy: end}}", "duplicate field `stopBy`"},
      {"{has: {kind: a, kind: b}}", "duplicate field `kind`"},
      {"{has: {kind: ~}}", "Maybe field cannot be null."},
      {"{has: [kind]}", "invalid type: sequence, expected struct Relation"},
      {"{has: {field: 3, kind: a}}", "invalid type: integer `3`, expected a string"},
      {"{pattern: {context: 'a', selector: b}}", "<read>"},
      {"{pattern: {selector: b}}", "data did not match any variant of untagged enum PatternStyle"},
      {"{pattern: {context: a, strictness: loose}}", "data did not match any variant of untagged enum PatternStyle"},
      {"{pattern: {context: a, other: 1}}", "data did not match any variant of untagged enum PatternStyle"},
      {"{pattern: 42}", "data did not match any variant of untagged enum PatternStyle"},
      {"{all: []}", "<read>"},
      {"{all: {kind: a}}", "invalid type: map, expected a sequence"},
      {"{all: [~]}", "invalid type: unit value, expected struct SerializableRule"},
      {"{kind: 12}", "invalid type: integer `12`, expected a string"},
      {"{regex: [a]}", "invalid type: sequence, expected a string"},
      {"{range: {start: {line: 1}, end: {line: 2, column: 4}}}", "<read>"},
      {"{range: {start: {line: -1}, end: {line: 2}}}", "invalid value: integer `-1`, expected usize"},
      {"{range: {start: {line: ~}, end: {line: 2}}}", "invalid type: unit value, expected usize"},
      {"{range: {start: {line: 1.5}, end: {line: 2}}}", "invalid type: floating point `1.5`, expected usize"},
      {"{range: {start: {line: 1}}}", "missing field `end`"},
      {"{range: {start: {column: 1}, end: {line: 2}}}", "missing field `line`"},
      {"{range: {start: {line: 1}, start: {line: 1}, end: {line: 2}}}", "duplicate field `start`"},
      {"{range: 3}", "invalid type: integer `3`, expected struct SerializableRange"},
      {"{range: {start: x, end: {line: 2}}}", "invalid type: string \"x\", expected struct SerializablePosition"},
      {"{range: [[1, 0]]}", "invalid length 1, expected struct SerializableRange with 2 elements"},
      {"{range: [[1], [2, 0]]}", "invalid length 1, expected struct SerializablePosition with 2 elements"},
      {"{range: [[1, ~], [2, 0]]}", "<read>"},
      // positional elements are read in order before the length is judged
      {"{range: [[x]]}", "invalid type: string \"x\", expected usize"},
      {"{range: [[1, 0, 5], [2, 0]]}", "invalid length 3, expected 2 elements in sequence"},
      {"{range: [[1, x, 5], [2, 0]]}", "invalid type: string \"x\", expected usize"},
      {"{range: [3, [2, 0], 1]}", "invalid type: integer `3`, expected struct SerializablePosition"},
      {"{range: []}", "invalid length 0, expected struct SerializableRange with 2 elements"},
      {"{kind: a, kind: b}", "duplicate field `kind`"},
      {"{0: 'a'}", "<read>"},
      {"{13: 'a'}", "invalid value: integer `13`, expected field index 0 <= i < 13"},
      {"{-1: 'a'}", "invalid type: integer `-1`, expected field identifier"},
      {"{true: 'a'}", "invalid type: boolean `true`, expected field identifier"},
      {"{}", "<read>"},
      {"[a, b]", "<read>"},
      {"[a, ~]", "Maybe field cannot be null."},
      {"[a, b, c, 1, [[0, 0], [0, 1]], {kind: a}, {kind: a}, {kind: a}, {kind: a}, [], [], {kind: a}, u, x]",
       "invalid length 14, expected 13 elements in sequence"},
      {"[1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14]",
       "data did not match any variant of untagged enum PatternStyle"},
      {"[~, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14]", "Maybe field cannot be null."},
      {"~", "invalid type: unit value, expected struct SerializableRule"},
      {"'x'", "invalid type: string \"x\", expected struct SerializableRule"},
      {"{matches: util}", "<read>"},
      {"{matches: {util: {arg: {kind: a}}}}", "<read>"},
      {"{matches: {util: {arg: {foo: a}}}}", "data did not match any variant of untagged enum SerializableMatches"},
      {"{matches: 3}", "data did not match any variant of untagged enum SerializableMatches"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(read_error(text), message) << text;
}

TEST(RuleReader, NthChildShapes) {
  // One message serves all refused rows because nthChild also tries several shapes and keeps no
  // inner cause.
  const std::string untagged = "data did not match any variant of untagged enum SerializableNthChild";
  // Integer keys stand for position, ofRule and reverse, in that order, so `{0: 1, 1: ~, 2:
  // false}` is complete, with a null ofRule taken as absent. An unknown string key is ignored, but
  // a boolean key refuses the whole object. Unlike a rule or a range, nthChild has no list form,
  // so `[1]` is refused.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{nthChild: 1}", "<read>"},
      {"{nthChild: '2n+1'}", "<read>"},
      {"{nthChild: {position: 1, ofRule: {kind: a}, reverse: true}}", "<read>"},
      {"{nthChild: {position: 1, extra: x}}", "<read>"},
      {"{nthChild: {0: 1, 1: ~, 2: false}}", "<read>"},
      {"{nthChild: -1}", untagged},
      {"{nthChild: 1.5}", untagged},
      {"{nthChild: true}", untagged},
      {"{nthChild: [1]}", untagged},
      {"{nthChild: {ofRule: {kind: a}}}", untagged},
      {"{nthChild: {position: 1, reverse: 'yes'}}", untagged},
      {"{nthChild: {position: 1, ofRule: {foo: a}}}", untagged},
      {"{nthChild: {position: 1, position: 2}}", untagged},
      {"{nthChild: {position: 1, true: 2}}", untagged},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(read_error(text), message) << text;
}

// An optional that holds an empty value and one that holds nothing are different results, and code
// that tests just for emptiness would mix them up.
TEST(RuleReader, PresentAbsentAndEmptyStayApart) {
  auto rule = read_serializable_rule(yaml_value("{all: [], kind: '', has: {kind: a}}"));
  ASSERT_TRUE(rule.has_value());
  ASSERT_TRUE(rule->all.has_value());
  // The list was given, so the optional is engaged even though there is nothing in it; `any` below
  // was not given and stays disengaged.
  EXPECT_TRUE(rule->all->empty());
  EXPECT_EQ(rule->kind, std::optional<std::string>(""));
  EXPECT_FALSE(rule->any.has_value());
  ASSERT_TRUE(rule->has.has_value());
  // No `stopBy` was given, so this is the default. The outer dereference opens the optional and
  // the arrow then follows the relation held inside it.
  EXPECT_TRUE(std::holds_alternative<norvel_config::StopNeighbor>((*rule->has)->stop_by));
  EXPECT_FALSE((*rule->has)->field.has_value());
  // The first element fills `pattern` and the second `kind`; the remaining eleven are left absent.
  // A map in first place is read as a pattern with context, not as a rule object.
  auto positional = read_serializable_rule(yaml_value("[{context: 'f(x)', selector: call}, call]"));
  ASSERT_TRUE(positional.has_value());
  EXPECT_TRUE(std::holds_alternative<norvel_config::ContextualPattern>(*positional->pattern));
  EXPECT_EQ(positional->kind, std::optional<std::string>("call"));
}

}  // namespace

// The rule-object reader: one record shape per record of the rule language, read by the
// platform's record reader. Recursion follows the value tree, whose depth the YAML reader's
// nesting budget bounds.
#include "norvel-config/rule_reader.hpp"

#include <fmt/format.h>

#include <string_view>
#include <utility>

#include "norvel-config/maybe_field.hpp"
#include "platform/reader/messages.hpp"
#include "platform/yaml/record.hpp"

namespace norvel_config {
namespace {

using platform::ReadError;
using platform::reader::Presence;
using platform::reader::UnknownKeys;
using platform::yaml::describe;
using platform::yaml::nullable_field;
using platform::yaml::read_yaml_bool;
using platform::yaml::read_yaml_string;
using platform::yaml::read_yaml_usize;
using platform::yaml::YamlValue;
namespace reader = platform::reader;

template <class T>
using Read = std::expected<T, ReadError>;
using Step = reader::Step;
// Fixes the value type to YAML, so the shapes below differ only in the record they fill.
template <class Record>
using Shape = reader::RecordShape<Record, YamlValue>;

// Only the message is filled in. The result converts to a Read of any type and to a Step, so all
// the readers here can return it.
std::unexpected<ReadError> fail(std::string message) {
  return std::unexpected(ReadError{std::move(message), "", std::nullopt});
}

Read<norvel_core::Strictness> read_strictness(const YamlValue& value) {
  if (const std::string* name = value.string()) {
    if (auto strictness = norvel_core::strictness_from_name(*name)) return *strictness;
  }
  return fail("unknown strictness");  // only ever the reason of a failed untagged try
}

// The shape is built on the first call and shared afterwards; initialisation of a function-local
// static is thread-safe. The same pattern is used by the other shape functions.
const Shape<ContextualPattern>& contextual_shape() {
  static const Shape<ContextualPattern> shape{
      .expected = "struct ContextualPattern",
      .fields = {{"context", reader::field(&ContextualPattern::context, read_yaml_string), Presence::Required},
                 {"selector", nullable_field(&ContextualPattern::selector, read_yaml_string)},
                 {"strictness", nullable_field(&ContextualPattern::strictness, read_strictness)}},
  };
  return shape;
}

// Text is tried first, then the contextual record. If the record fails, its own reason is dropped
// and the error says only that no form matched.
Read<PatternStyle> read_pattern(const YamlValue& value) {
  if (const std::string* s = value.string()) return PatternStyle(std::in_place_index<0>, *s);
  if (auto contextual = reader::read_record(value, contextual_shape())) return PatternStyle(std::move(*contextual));
  return fail(reader::untagged_enum("PatternStyle"));
}

const Shape<SerializablePosition>& position_shape() {
  static const Shape<SerializablePosition> shape{
      .expected = "struct SerializablePosition",
      .fields = {{"line", reader::field(&SerializablePosition::line, read_yaml_usize), Presence::Required},
                 {"column", nullable_field(&SerializablePosition::column, read_yaml_usize)}},
      .unknown = UnknownKeys::Ignore,
      .positional = reader::Positional{2, "struct SerializablePosition with 2 elements", "2 elements in sequence"},
      .keys = {.other_kinds = UnknownKeys::Ignore},
  };
  return shape;
}

Read<SerializablePosition> read_position(const YamlValue& value) {
  return reader::read_record(value, position_shape());
}

// Both ends are required, and they are read in this order in the sequence form. The two positions
// are not compared with each other here.
const Shape<SerializableRange>& range_shape() {
  static const Shape<SerializableRange> shape{
      .expected = "struct SerializableRange",
      .fields = {{"start", reader::field(&SerializableRange::start, read_position), Presence::Required},
                 {"end", reader::field(&SerializableRange::end, read_position), Presence::Required}},
      .unknown = UnknownKeys::Ignore,
      .positional = reader::Positional{2, "struct SerializableRange with 2 elements", "2 elements in sequence"},
      .keys = {.other_kinds = UnknownKeys::Ignore},
  };
  return shape;
}

Read<SerializableRange> read_range(const YamlValue& value) { return reader::read_record(value, range_shape()); }

// Serves all and any. Each element is read by read_serializable_rule, which can come back here for
// nested lists.
Read<std::vector<SerializableRule>> read_rule_list(const YamlValue& value) {
  return reader::read_sequence(value, read_serializable_rule);
}

// A rule can contain a rule, so the inner one has to live behind a box; a type cannot hold itself
// by value. A read error is passed on unchanged.
Read<Box<SerializableRule>> read_boxed_rule(const YamlValue& value) {
  auto rule = read_serializable_rule(value);
  if (!rule) return std::unexpected(std::move(rule.error()));
  return Box<SerializableRule>(std::move(*rule));
}

// Boxed for the same reason: a relation holds a rule, which can hold relations.
Read<Box<Relation>> read_boxed_relation(const YamlValue& value) {
  auto relation = read_relation(value);
  if (!relation) return std::unexpected(std::move(relation.error()));
  return Box<Relation>(std::move(*relation));
}

// Utility names and argument names given twice are not an error: the later entry wins.
std::optional<UtilityCall> read_utility_call(const YamlValue& value) {
  // Failure is reported as an empty result without a reason, because read_matches answers with one
  // general message for both of its forms.
  const YamlValue::Mapping* callees = value.mapping();
  if (callees == nullptr) return std::nullopt;
  UtilityCall call;
  for (const auto& [callee, arguments] : *callees) {
    const YamlValue::Mapping* args = arguments.mapping();
    // The callee must be a string and its arguments a mapping. An empty argument mapping is
    // accepted as a call without arguments, but null in its place means the value is not a call.
    if (callee.string() == nullptr || args == nullptr) return std::nullopt;
    std::map<std::string, SerializableRule> parsed;
    for (const auto& [name, rule_value] : *args) {
      if (name.string() == nullptr) return std::nullopt;
      // Each argument is read before it is stored, so an invalid rule rejects the whole call even
      // if a later entry of the same name would have replaced it.
      auto rule = read_serializable_rule(rule_value);
      if (!rule) return std::nullopt;
      parsed.insert_or_assign(*name.string(), std::move(*rule));
    }
    call.insert_or_assign(*callee.string(), std::move(parsed));
  }
  return call;
}

// The name or the call form, built in place in the rule's `matches`.
Step read_matches(SerializableRule& rule, const YamlValue& value) {
  // Null is handled first to give it its own message; further down it would end in the general
  // one. This reader does the check itself because it is registered without the maybe wrapper that
  // the other rule keys use.
  if (value.is_null()) return fail(std::string(kNullMaybe));
  if (const std::string* s = value.string()) {
    // The index picks the alternative: 0 is the name and 1 is the call.
    rule.matches.emplace(std::in_place_index<0>, *s);
    return {};
  }
  if (auto call = read_utility_call(value)) {
    rule.matches.emplace(std::in_place_index<1>, std::move(*call));
    return {};
  }
  return fail(reader::untagged_enum("SerializableMatches"));
}

// The thirteen rule keys, in the order that numeric keys and the sequence form follow.
const Shape<SerializableRule>& rule_shape() {
  using R = SerializableRule;
  // Moving an entry changes what numeric keys and sequences mean, and adding one also calls for a
  // new count in the sequence message. No key is marked required here, so a rule that sets nothing
  // passes this stage.
  static const Shape<R> shape{
      .expected = "struct SerializableRule",
      .fields = {{"pattern", reader::field(&R::pattern, maybe(read_pattern))},
                 {"kind", reader::field(&R::kind, maybe(read_yaml_string))},
                 {"regex", reader::field(&R::regex, maybe(read_yaml_string))},
                 {"nthChild", reader::field(&R::nth_child, maybe(read_nth_child))},
                 {"range", reader::field(&R::range, maybe(read_range))},
                 {"inside", reader::field(&R::inside, maybe(read_boxed_relation))},
                 {"has", reader::field(&R::has, maybe(read_boxed_relation))},
                 {"precedes", reader::field(&R::precedes, maybe(read_boxed_relation))},
                 {"follows", reader::field(&R::follows, maybe(read_boxed_relation))},
                 {"all", reader::field(&R::all, maybe(read_rule_list))},
                 {"any", reader::field(&R::any, maybe(read_rule_list))},
                 {"not", reader::field(&R::not_, maybe(read_boxed_rule))},
                 {"matches", read_matches}},
      .positional = reader::Positional{0, "", "13 elements in sequence"},
      .keys = {.indices = true},
  };
  return shape;
}

// A string can only be one of the two words and is never taken as a pattern. Anything that is
// neither a string nor a mapping is a type error.
Read<StopCondition> read_stop_by(const YamlValue& value) {
  if (const std::string* word = value.string()) {
    if (*word == "neighbor") return StopNeighbor{};
    if (*word == "end") return StopEnd{};
    return fail(fmt::format("unknown variant `{}`, expected `neighbor`, `end` or a rule object",
                            platform::reader::one_line(*word)));
  }
  if (value.mapping() != nullptr) {
    // The rule's own error is passed on, so a mistake inside a stop rule keeps its specific
    // reason, unlike in the readers that try several forms.
    auto stop = read_boxed_rule(value);
    if (!stop) return std::unexpected(std::move(stop.error()));
    return StopCondition(std::move(*stop));
  }
  return fail(reader::invalid_type(describe(value), "`neighbor`, `end` or a rule object"));
}

// A relation's own keys, read first; every other entry waits for the relation's rule.
const Shape<Relation>& relation_shape() {
  // Unknown keys have to be ignored because the rule's keys share this mapping; otherwise a kind
  // next to stopBy would be refused in this pass.
  static const Shape<Relation> shape{
      .expected = "struct Relation",
      .fields = {{"stopBy", reader::field(&Relation::stop_by, read_stop_by)},
                 {"field", nullable_field(&Relation::field, read_yaml_string)}},
      .unknown = UnknownKeys::Ignore,
      .keys = {.other_kinds = UnknownKeys::Ignore},
  };
  return shape;
}

// The relation's rule: the entries named like rule keys, read as a rule object reads them;
// entries with other keys (other names, numbers) are dropped.
const Shape<SerializableRule>& relation_rule_shape() {
  static const Shape<SerializableRule> shape = [] {
    // Starting from a copy of the rule shape means that a key added there is accepted in relations
    // too. The changes below then let stopBy and field pass and remove the sequence form.
    Shape<SerializableRule> rule = rule_shape();
    rule.unknown = UnknownKeys::Ignore;
    rule.positional = std::nullopt;
    // Assigning the whole setting also drops the numeric key support that came with the copy.
    rule.keys = {.other_kinds = UnknownKeys::Ignore};
    return rule;
  }();
  return shape;
}

Read<NthChildSimple> read_nth_child_simple(const YamlValue& value) {
  // Only an unsigned integer counts as a number, so -1 is refused. Text is kept as written; a
  // formula such as 2n+1 is not parsed at this stage.
  if (const std::uint64_t* u = value.unsigned_integer()) return NthChildSimple(*u);
  if (const std::string* s = value.string()) return NthChildSimple(*s);
  // The message can stay empty because read_nth_child discards it, both for the simple form and
  // for the position inside the object form.
  return fail("");
}

// Only position is required. An ofRule may be null, while reverse is read as a plain boolean.
// Numeric keys follow the order of these entries.
const Shape<NthChildComplex>& nth_child_complex_shape() {
  static const Shape<NthChildComplex> shape{
      .expected = "struct NthChildComplex",
      .fields = {{"position", reader::field(&NthChildComplex::position, read_nth_child_simple), Presence::Required},
                 {"ofRule", nullable_field(&NthChildComplex::of_rule, read_boxed_rule)},
                 {"reverse", reader::field(&NthChildComplex::reverse, read_yaml_bool)}},
      .unknown = UnknownKeys::Ignore,
      .keys = {.indices = true},
  };
  return shape;
}

}  // namespace

Read<SerializableRule> read_serializable_rule(const YamlValue& value) {
  return reader::read_record(value, rule_shape());
}

// Reads one mapping twice, and each pass ignores the keys of the other. For kind x with stopBy
// end, the first pass sets the stop condition and the second sets the kind of the inner rule. An
// error in stopBy or field is therefore reported before one in the rule.
Read<Relation> read_relation(const YamlValue& value) {
  Relation relation;
  // Fills the existing relation, so a stopBy that is not given keeps the value that a new relation
  // starts with.
  if (auto own = reader::read_record_into(relation, value, relation_shape()); !own) {
    return std::unexpected(std::move(own.error()));
  }
  if (auto rule = reader::read_record_into(relation.rule, value, relation_rule_shape()); !rule) {
    return std::unexpected(std::move(rule.error()));
  }
  return relation;
}

// Each form is tried in turn; the reason a try failed is not shown.
Read<SerializableNthChild> read_nth_child(const YamlValue& value) {
  // The number 3 is taken here, while a mapping with position 3 fails this try and goes on to the
  // object form.
  if (auto simple = read_nth_child_simple(value)) return SerializableNthChild(std::move(*simple));
  if (auto complex = reader::read_record(value, nth_child_complex_shape())) {
    return SerializableNthChild(std::move(*complex));
  }
  return fail(reader::untagged_enum("SerializableNthChild"));
}

}  // namespace norvel_config

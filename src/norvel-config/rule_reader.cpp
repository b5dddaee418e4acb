// The rule-object reader. Recursion follows the value tree, whose depth the YAML reader's
// nesting budget bounds.
#include "norvel-config/rule_reader.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <string_view>
#include <utility>

#include "platform/reader_messages.hpp"

namespace norvel_config {
namespace {

using platform::ReadError;
using platform::yaml::describe;
using platform::yaml::YamlValue;
namespace msg = platform::reader;

constexpr std::array<std::string_view, 13> kRuleKeys = {"pattern", "kind",  "regex",    "nthChild", "range",
                                                        "inside",  "has",   "precedes", "follows",  "all",
                                                        "any",     "not",   "matches"};
constexpr std::string_view kNullMaybe = "Maybe field cannot be null.";

template <class T>
using Read = std::expected<T, ReadError>;

std::unexpected<ReadError> fail(std::string message) { return std::unexpected(ReadError{std::move(message), "", std::nullopt}); }

std::optional<std::size_t> rule_key_index(std::string_view name) {
  for (std::size_t i = 0; i < kRuleKeys.size(); ++i) {
    if (kRuleKeys[i] == name) return i;
  }
  return std::nullopt;
}

Read<std::string> read_string(const YamlValue& value) {
  if (const std::string* s = value.string()) return *s;
  return fail(msg::invalid_type(describe(value), "a string"));
}

std::optional<ContextualPattern> read_contextual(const YamlValue& value) {
  const YamlValue::Mapping* entries = value.mapping();
  if (entries == nullptr) return std::nullopt;
  ContextualPattern out;
  bool has_context = false, has_selector = false, has_strictness = false;
  for (const auto& [key, field] : *entries) {
    const std::string* name = key.string();
    if (name == nullptr) return std::nullopt;
    if (*name == "context") {
      if (has_context || field.string() == nullptr) return std::nullopt;
      has_context = true;
      out.context = *field.string();
    } else if (*name == "selector") {
      if (has_selector) return std::nullopt;
      has_selector = true;
      if (field.is_null()) continue;
      if (field.string() == nullptr) return std::nullopt;
      out.selector = *field.string();
    } else if (*name == "strictness") {
      if (has_strictness) return std::nullopt;
      has_strictness = true;
      if (field.is_null()) continue;
      if (field.string() == nullptr) return std::nullopt;
      out.strictness = norvel_core::strictness_from_name(*field.string());
      if (!out.strictness) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!has_context) return std::nullopt;
  return out;
}

Read<PatternStyle> read_pattern(const YamlValue& value) {
  if (const std::string* s = value.string()) {
    Read<PatternStyle> out(std::in_place, std::in_place_index<0>, *s);
    return out;
  }
  if (auto contextual = read_contextual(value)) return PatternStyle(std::move(*contextual));
  return fail(msg::untagged_enum("PatternStyle"));
}

// A machine-word unsigned integer: a null or non-integer is the wrong type, a negative one
// the wrong value.
Read<std::size_t> read_usize(const YamlValue& value) {
  if (const std::uint64_t* u = value.unsigned_integer()) return static_cast<std::size_t>(*u);
  if (value.signed_integer() != nullptr) return fail(msg::invalid_value(describe(value), "usize"));
  return fail(msg::invalid_type(describe(value), "usize"));
}

Read<SerializablePosition> read_position(const YamlValue& value) {
  SerializablePosition out;
  if (const YamlValue::Sequence* items = value.sequence()) {
    // elements are read in order, so a bad first element is reported before a missing second
    constexpr std::string_view kShort = "struct SerializablePosition with 2 elements";
    if (items->empty()) return fail(msg::invalid_length(0, kShort));
    auto line = read_usize((*items)[0]);
    if (!line) return std::unexpected(line.error());
    out.line = *line;
    if (items->size() < 2) return fail(msg::invalid_length(1, kShort));
    if (!(*items)[1].is_null()) {
      auto column = read_usize((*items)[1]);
      if (!column) return std::unexpected(column.error());
      out.column = *column;
    }
    if (items->size() > 2) return fail(msg::invalid_length(items->size(), "2 elements in sequence"));
    return out;
  }
  const YamlValue::Mapping* entries = value.mapping();
  if (entries == nullptr) return fail(msg::invalid_type(describe(value), "struct SerializablePosition"));
  bool has_line = false, has_column = false;
  for (const auto& [key, field] : *entries) {
    const std::string* name = key.string();
    if (name == nullptr) continue;
    if (*name == "line") {
      if (has_line) return fail(msg::duplicate_field("line"));
      has_line = true;
      auto line = read_usize(field);
      if (!line) return std::unexpected(line.error());
      out.line = *line;
    } else if (*name == "column") {
      if (has_column) return fail(msg::duplicate_field("column"));
      has_column = true;
      if (field.is_null()) continue;
      auto column = read_usize(field);
      if (!column) return std::unexpected(column.error());
      out.column = *column;
    }
  }
  if (!has_line) return fail(msg::missing_field("line"));
  return out;
}

Read<SerializableRange> read_range(const YamlValue& value) {
  SerializableRange out;
  if (const YamlValue::Sequence* items = value.sequence()) {
    constexpr std::string_view kShort = "struct SerializableRange with 2 elements";
    if (items->empty()) return fail(msg::invalid_length(0, kShort));
    auto start = read_position((*items)[0]);
    if (!start) return std::unexpected(start.error());
    if (items->size() < 2) return fail(msg::invalid_length(1, kShort));
    auto end = read_position((*items)[1]);
    if (!end) return std::unexpected(end.error());
    if (items->size() > 2) return fail(msg::invalid_length(items->size(), "2 elements in sequence"));
    return SerializableRange{*start, *end};
  }
  const YamlValue::Mapping* entries = value.mapping();
  if (entries == nullptr) return fail(msg::invalid_type(describe(value), "struct SerializableRange"));
  bool has_start = false, has_end = false;
  for (const auto& [key, field] : *entries) {
    const std::string* name = key.string();
    if (name == nullptr || (*name != "start" && *name != "end")) continue;
    bool& seen = *name == "start" ? has_start : has_end;
    if (seen) return fail(msg::duplicate_field(*name));
    seen = true;
    auto position = read_position(field);
    if (!position) return std::unexpected(position.error());
    (*name == "start" ? out.start : out.end) = *position;
  }
  if (!has_start) return fail(msg::missing_field("start"));
  if (!has_end) return fail(msg::missing_field("end"));
  return out;
}

Read<std::vector<SerializableRule>> read_rule_list(const YamlValue& value) {
  const YamlValue::Sequence* items = value.sequence();
  if (items == nullptr) return fail(msg::invalid_type(describe(value), "a sequence"));
  std::vector<SerializableRule> rules;
  rules.reserve(items->size());
  for (const YamlValue& item : *items) {
    auto rule = read_serializable_rule(item);
    if (!rule) return std::unexpected(rule.error());
    rules.push_back(std::move(*rule));
  }
  return rules;
}

std::optional<UtilityCall> read_utility_call(const YamlValue& value) {
  const YamlValue::Mapping* callees = value.mapping();
  if (callees == nullptr) return std::nullopt;
  UtilityCall call;
  for (const auto& [callee, arguments] : *callees) {
    const YamlValue::Mapping* args = arguments.mapping();
    if (callee.string() == nullptr || args == nullptr) return std::nullopt;
    std::map<std::string, SerializableRule> parsed;
    for (const auto& [name, rule_value] : *args) {
      if (name.string() == nullptr) return std::nullopt;
      auto rule = read_serializable_rule(rule_value);
      if (!rule) return std::nullopt;
      parsed.insert_or_assign(*name.string(), std::move(*rule));
    }
    call.insert_or_assign(*callee.string(), std::move(parsed));
  }
  return call;
}

// Stores the name or the call form in `field`, built in place.
Read<void> read_matches(Maybe<SerializableMatches>& field, const YamlValue& value) {
  if (const std::string* s = value.string()) {
    field.emplace(std::in_place_index<0>, *s);
    return {};
  }
  if (auto call = read_utility_call(value)) {
    field.emplace(std::in_place_index<1>, std::move(*call));
    return {};
  }
  return fail(msg::untagged_enum("SerializableMatches"));
}

Read<Box<Relation>> read_boxed_relation(const YamlValue& value) {
  auto relation = read_relation(value);
  if (!relation) return std::unexpected(relation.error());
  return Box<Relation>(std::move(*relation));
}

// Reads the value of the rule key at `index` into `rule`; `seen` guards repetitions.
Read<void> read_rule_key(SerializableRule& rule, std::bitset<13>& seen, std::size_t index, const YamlValue& value) {
  if (seen.test(index)) return fail(msg::duplicate_field(kRuleKeys[index]));
  seen.set(index);
  if (value.is_null()) return fail(std::string(kNullMaybe));
  auto store = [](auto& field, auto read) -> Read<void> {
    if (!read) return std::unexpected(read.error());
    field = std::move(*read);
    return {};
  };
  switch (index) {
    case 0: return store(rule.pattern, read_pattern(value));
    case 1: return store(rule.kind, read_string(value));
    case 2: return store(rule.regex, read_string(value));
    case 3: return store(rule.nth_child, read_nth_child(value));
    case 4: return store(rule.range, read_range(value));
    case 5: return store(rule.inside, read_boxed_relation(value));
    case 6: return store(rule.has, read_boxed_relation(value));
    case 7: return store(rule.precedes, read_boxed_relation(value));
    case 8: return store(rule.follows, read_boxed_relation(value));
    case 9: return store(rule.all, read_rule_list(value));
    case 10: return store(rule.any, read_rule_list(value));
    case 11: {
      auto inner = read_serializable_rule(value);
      if (!inner) return std::unexpected(inner.error());
      rule.not_ = Box<SerializableRule>(std::move(*inner));
      return {};
    }
    default: return read_matches(rule.matches, value);
  }
}

Read<NthChildSimple> read_nth_child_simple(const YamlValue& value) {
  if (const std::uint64_t* u = value.unsigned_integer()) return NthChildSimple(*u);
  if (const std::string* s = value.string()) return NthChildSimple(*s);
  return fail("");
}

std::optional<NthChildComplex> read_nth_child_complex(const YamlValue& value) {
  const YamlValue::Mapping* entries = value.mapping();
  if (entries == nullptr) return std::nullopt;
  NthChildComplex out;
  std::bitset<3> seen;
  for (const auto& [key, field] : *entries) {
    std::size_t index = 3;  // skipped
    if (const std::string* name = key.string()) {
      index = *name == "position" ? 0 : *name == "ofRule" ? 1 : *name == "reverse" ? 2 : 3;
    } else if (const std::uint64_t* u = key.unsigned_integer()) {
      index = *u <= 2 ? static_cast<std::size_t>(*u) : 3;
    } else {
      return std::nullopt;
    }
    if (index == 3) continue;
    if (seen.test(index)) return std::nullopt;
    seen.set(index);
    if (index == 0) {
      auto position = read_nth_child_simple(field);
      if (!position) return std::nullopt;
      out.position = std::move(*position);
    } else if (index == 1) {
      if (field.is_null()) continue;
      auto rule = read_serializable_rule(field);
      if (!rule) return std::nullopt;
      out.of_rule = Box<SerializableRule>(std::move(*rule));
    } else {
      if (field.boolean() == nullptr) return std::nullopt;
      out.reverse = *field.boolean();
    }
  }
  if (!seen.test(0)) return std::nullopt;
  return out;
}

}  // namespace

Read<SerializableRule> read_serializable_rule(const YamlValue& value) {
  SerializableRule rule;
  std::bitset<13> seen;
  if (const YamlValue::Sequence* items = value.sequence()) {
    // the thirteen positions are read first; elements beyond them are refused afterwards
    const std::size_t read = std::min(items->size(), kRuleKeys.size());
    for (std::size_t i = 0; i < read; ++i) {
      if (auto ok = read_rule_key(rule, seen, i, (*items)[i]); !ok) return std::unexpected(ok.error());
    }
    if (items->size() > kRuleKeys.size()) {
      return fail(msg::invalid_length(items->size(), fmt::format("{} elements in sequence", kRuleKeys.size())));
    }
    return rule;
  }
  const YamlValue::Mapping* entries = value.mapping();
  if (entries == nullptr) return fail(msg::invalid_type(describe(value), "struct SerializableRule"));
  for (const auto& [key, field] : *entries) {
    std::size_t index = 0;
    if (const std::string* name = key.string()) {
      auto found = rule_key_index(*name);
      if (!found) return fail(msg::unknown_field(*name, kRuleKeys));
      index = *found;
    } else if (const std::uint64_t* u = key.unsigned_integer()) {
      if (*u >= kRuleKeys.size()) return fail(msg::invalid_value(describe(key), "field index 0 <= i < 13"));
      index = static_cast<std::size_t>(*u);
    } else {
      return fail(msg::invalid_type(describe(key), "field identifier"));
    }
    if (auto ok = read_rule_key(rule, seen, index, field); !ok) return std::unexpected(ok.error());
  }
  return rule;
}

Read<Relation> read_relation(const YamlValue& value) {
  const YamlValue::Mapping* entries = value.mapping();
  if (entries == nullptr) return fail(msg::invalid_type(describe(value), "struct Relation"));
  Relation relation;
  bool has_stop = false, has_field = false;
  std::vector<std::pair<std::size_t, const YamlValue*>> rule_entries;
  for (const auto& [key, field] : *entries) {
    const std::string* name = key.string();
    if (name != nullptr && *name == "stopBy") {
      if (has_stop) return fail(msg::duplicate_field("stopBy"));
      has_stop = true;
      if (const std::string* word = field.string()) {
        if (*word == "neighbor") {
          relation.stop_by = StopNeighbor{};
        } else if (*word == "end") {
          relation.stop_by = StopEnd{};
        } else {
          return fail(fmt::format("unknown variant `{}`, expected `neighbor`, `end` or a rule object", *word));
        }
      } else if (field.mapping() != nullptr) {
        auto stop = read_serializable_rule(field);
        if (!stop) return std::unexpected(stop.error());
        relation.stop_by = Box<SerializableRule>(std::move(*stop));
      } else {
        return fail(msg::invalid_type(describe(field), "`neighbor`, `end` or a rule object"));
      }
    } else if (name != nullptr && *name == "field") {
      if (has_field) return fail(msg::duplicate_field("field"));
      has_field = true;
      if (field.is_null()) continue;
      auto text = read_string(field);
      if (!text) return std::unexpected(text.error());
      relation.field = std::move(*text);
    } else if (name != nullptr) {
      // the relation's own rule keys are read after its other entries; anything else is dropped
      if (auto index = rule_key_index(*name)) rule_entries.emplace_back(*index, &field);
    }
  }
  std::bitset<13> seen;
  for (const auto& [index, field] : rule_entries) {
    if (auto ok = read_rule_key(relation.rule, seen, index, *field); !ok) return std::unexpected(ok.error());
  }
  return relation;
}

Read<SerializableNthChild> read_nth_child(const YamlValue& value) {
  if (auto simple = read_nth_child_simple(value)) return SerializableNthChild(std::move(*simple));
  if (auto complex = read_nth_child_complex(value)) return SerializableNthChild(std::move(*complex));
  return fail(msg::untagged_enum("SerializableNthChild"));
}

}  // namespace norvel_config

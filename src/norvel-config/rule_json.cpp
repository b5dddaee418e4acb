// Writing the read records of a rule document as JSON values.
#include "norvel-config/rule_json.hpp"

#include <fmt/format.h>

#include <cmath>
#include <set>
#include <utility>

#include "platform/overloaded.hpp"
#include "platform/reader/messages.hpp"

namespace norvel_config {
namespace {

using platform::json::JsonArray;
using platform::json::JsonMember;
using platform::json::JsonObject;
using platform::json::JsonValue;
using platform::yaml::YamlValue;

// Appends without looking for an existing member of the same name, so each caller has to keep its
// keys distinct; yaml_value_json, whose keys can collide, checks them before it calls this. The
// key is copied, so a view of a short-lived string is fine.
void add(JsonObject& object, std::string_view key, JsonValue value) {
  object.push_back(JsonMember{std::string(key), std::move(value)});
}

// Only absence becomes null. A present but empty string stays a string, so a reader of the JSON
// can tell the two apart.
JsonValue opt_string(const std::optional<std::string>& value) { return value ? JsonValue(*value) : JsonValue(nullptr); }

// Writes one member for each map entry, in the map's iteration order, with the value passed
// through write. An empty map gives an empty object, not null.
template <class Map, class Write>
JsonValue map_json(const Map& map, Write write) {
  JsonObject object;
  object.reserve(map.size());
  for (const auto& [key, value] : map) add(object, key, write(value));
  return JsonValue(std::move(object));
}

// Keeps three states apart: an absent map is null, an empty one is an empty object, and a filled
// one is an object with a member per entry.
template <class Map, class Write>
JsonValue opt_map_json(const std::optional<Map>& map, Write write) {
  return map ? map_json(*map, write) : JsonValue(nullptr);
}

JsonValue position_json(const SerializablePosition& position) {
  JsonObject object;
  add(object, "line", JsonValue(static_cast<std::uint64_t>(position.line)));
  add(object, "column", position.column ? JsonValue(static_cast<std::uint64_t>(*position.column)) : JsonValue(nullptr));
  return JsonValue(std::move(object));
}

// A pattern given as text is written as a bare string, and the contextual form as an object, so
// the JSON has the same two forms that read_pattern accepts.
JsonValue pattern_json(const PatternStyle& pattern) {
  if (const auto* text = std::get_if<std::string>(&pattern)) return JsonValue(*text);
  const auto& contextual = std::get<ContextualPattern>(pattern);
  JsonObject object;
  serialize_string_field(object, "context", contextual.context);
  serialize_opt_string_field(object, "selector", contextual.selector);
  // Strictness is written by name, and null stands for a pattern that did not set one, so no
  // default is filled in here.
  add(object, "strictness",
      contextual.strictness ? JsonValue(std::string(norvel_core::strictness_name(*contextual.strictness)))
                            : JsonValue(nullptr));
  return JsonValue(std::move(object));
}

// Keeps the kind of value that was read: the number 2 stays a number, while a formula such as 2n+1
// stays the string it was.
JsonValue nth_child_simple_json(const NthChildSimple& simple) {
  if (const auto* number = std::get_if<std::uint64_t>(&simple)) return JsonValue(*number);
  return JsonValue(std::get<std::string>(simple));
}

// A simple position is written bare, without an object around it. The object form has all three
// members every time, with reverse written even when it is false.
JsonValue nth_child_json(const SerializableNthChild& nth) {
  if (const auto* simple = std::get_if<NthChildSimple>(&nth)) return nth_child_simple_json(*simple);
  const auto& complex = std::get<NthChildComplex>(nth);
  JsonObject object;
  add(object, "position", nth_child_simple_json(complex.position));
  // The first dereference opens the optional and the second the box. The inner rule goes back
  // through rule_json, so the nesting of the output follows the nesting of the rule.
  add(object, "ofRule", complex.of_rule ? rule_json(**complex.of_rule) : JsonValue(nullptr));
  add(object, "reverse", JsonValue(complex.reverse));
  return JsonValue(std::move(object));
}

// Declared early because the two writers call each other: a relation holds a rule, and a rule can
// hold relations.
void add_rule_members(JsonObject& object, const SerializableRule& rule);

// The relation's rule is flattened into the same object as stopBy and field, with no member of its
// own, which mirrors read_relation taking both from one mapping. A rule with kind x and stopBy end
// gives the members kind, stopBy and a null field. None of the rule keys is called stopBy or
// field, so the names do not clash.
JsonValue relation_json(const Relation& relation) {
  JsonObject object;
  add_rule_members(object, relation.rule);
  // Written for each relation, since the stop condition is not optional. The two fixed conditions
  // become the words that read_stop_by accepts, and a stop rule becomes a rule object.
  add(object, "stopBy",
      std::visit(platform::Overloaded{
                     [](const StopNeighbor&) { return JsonValue("neighbor"); },
                     [](const StopEnd&) { return JsonValue("end"); },
                     [](const Box<SerializableRule>& stop) { return rule_json(*stop); },
                 },
                 relation.stop_by));
  serialize_opt_string_field(object, "field", relation.field);
  return JsonValue(std::move(object));
}

// Keeps the order of the rules; an empty list gives an empty array.
JsonValue rule_list_json(const std::vector<SerializableRule>& rules) {
  JsonArray array;
  array.reserve(rules.size());
  for (const SerializableRule& rule : rules) array.push_back(rule_json(rule));
  return JsonValue(std::move(array));
}

// A plain reference is a string. A call is two maps deep: callee name, then argument name, then
// the argument's rule, so calling wrap with BODY set to a kind rule gives an object wrap holding
// an object BODY holding that rule.
JsonValue matches_json(const SerializableMatches& matches) {
  if (const auto* name = std::get_if<std::string>(&matches)) return JsonValue(*name);
  return map_json(std::get<UtilityCall>(matches), [](const auto& arguments) { return map_json(arguments, rule_json); });
}

// The present keys, in the order of the rule object.
void add_rule_members(JsonObject& object, const SerializableRule& rule) {
  // Presence is decided by the optional alone, not by its content: an all that was given as an
  // empty list is still written as an empty array. A rule with no keys adds nothing.
  if (rule.pattern) add(object, "pattern", pattern_json(*rule.pattern));
  if (rule.kind) add(object, "kind", JsonValue(*rule.kind));
  if (rule.regex) add(object, "regex", JsonValue(*rule.regex));
  if (rule.nth_child) add(object, "nthChild", nth_child_json(*rule.nth_child));
  // The range object is built here in place, and both ends are written because a range that was
  // read has both.
  if (rule.range) {
    JsonObject range;
    add(range, "start", position_json(rule.range->start));
    add(range, "end", position_json(rule.range->end));
    add(object, "range", JsonValue(std::move(range)));
  }
  // Relations are held as an optional box, hence the two dereferences here and below. Each call
  // can come back into this function for the relation's own rule.
  if (rule.inside) add(object, "inside", relation_json(**rule.inside));
  if (rule.has) add(object, "has", relation_json(**rule.has));
  if (rule.precedes) add(object, "precedes", relation_json(**rule.precedes));
  if (rule.follows) add(object, "follows", relation_json(**rule.follows));
  if (rule.all) add(object, "all", rule_list_json(*rule.all));
  if (rule.any) add(object, "any", rule_list_json(*rule.any));
  if (rule.not_) add(object, "not", rule_json(**rule.not_));
  if (rule.matches) add(object, "matches", matches_json(*rule.matches));
}

// The range constructor turns each string into a JSON value, in order.
JsonValue strings_json(const std::vector<std::string>& texts) {
  JsonArray array(texts.begin(), texts.end());
  return JsonValue(std::move(array));
}

// The result is an object with a single member named after the kind of transformation, such as
// substring, whose value holds that kind's settings.
JsonValue transform_object_json(const TransformObject& object) {
  JsonObject fields;
  // The visitor does two things: it fills fields by reference and returns the kind's name. The
  // visit therefore has to finish before fields is moved into the outer object. The returned views
  // point at string literals, so they stay valid after the lambda ends.
  const std::string_view kind =
      std::visit(platform::Overloaded{
                     [&](const Substring<std::string>& k) {
                       serialize_string_field(fields, "source", k.source);
                       // Written as a signed integer, unlike the lines and columns of a position,
                       // so an index below zero keeps its sign. An index that was not given is
                       // null, not 0.
                       add(fields, "startChar",
                           k.start_char ? JsonValue(static_cast<std::int64_t>(*k.start_char)) : JsonValue(nullptr));
                       add(fields, "endChar",
                           k.end_char ? JsonValue(static_cast<std::int64_t>(*k.end_char)) : JsonValue(nullptr));
                       return std::string_view("substring");
                     },
                     [&](const Replace<std::string>& k) {
                       serialize_string_field(fields, "source", k.source);
                       // What goes out is the string that pattern() returns, not the replace
                       // object itself.
                       serialize_string_field(fields, "replace", k.replace.pattern());
                       serialize_string_field(fields, "by", k.by);
                       return std::string_view("replace");
                     },
                     [&](const Convert<std::string>& k) {
                       serialize_string_field(fields, "source", k.source);
                       add(fields, "toCase", JsonValue(std::string(string_case_name(k.to_case))));
                       // Starts as null and is replaced only if a list was given, so no list gives
                       // null while an empty list gives an empty array.
                       JsonValue separators(nullptr);
                       if (k.separated_by) {
                         JsonArray names;
                         for (const Separator separator : *k.separated_by)
                           names.emplace_back(std::string(separator_name(separator)));
                         separators = JsonValue(std::move(names));
                       }
                       add(fields, "separatedBy", std::move(separators));
                       return std::string_view("convert");
                     },
                     [&](const Rewrite<std::string>& k) {
                       serialize_string_field(fields, "source", k.source);
                       add(fields, "rewriters", strings_json(k.rewriters));
                       // The member is written even without a joiner, as null, which keeps it
                       // distinct from a joiner that is the empty string.
                       serialize_opt_string_field(fields, "joinBy", k.join_by);
                       return std::string_view("rewrite");
                     },
                 },
                 object);
  JsonObject outer;
  add(outer, kind, JsonValue(std::move(fields)));
  return JsonValue(std::move(outer));
}

// A transformation given as text is passed on as that text and is not parsed into the object form
// here.
JsonValue transformation_json(const Transformation& transformation) {
  if (const auto* text = std::get_if<std::string>(&transformation.value)) return JsonValue(*text);
  return transform_object_json(std::get<TransformObject>(transformation.value));
}

// The optional members here are left out when absent, unlike those of relations and positions,
// which become null. Code that reads a fix object has to test whether the key exists.
JsonValue fix_config_json(const SerializableFixConfig& config) {
  JsonObject object;
  serialize_string_field(object, "template", config.template_text);
  if (config.expand_end) add(object, "expandEnd", relation_json(*config.expand_end));
  if (config.expand_start) add(object, "expandStart", relation_json(*config.expand_start));
  if (config.title) add(object, "title", JsonValue(*config.title));
  return JsonValue(std::move(object));
}

// A plain glob stays a string. The object form states caseInsensitive even when it is false, so
// the two forms remain distinguishable in the output.
JsonValue glob_json(const RuleFileGlob& glob) {
  if (const auto* text = std::get_if<std::string>(&glob)) return JsonValue(*text);
  const auto& config = std::get<RuleFileGlobConfig>(glob);
  JsonObject object;
  serialize_string_field(object, "glob", config.glob);
  add(object, "caseInsensitive", JsonValue(config.case_insensitive));
  return JsonValue(std::move(object));
}

// The style is always present by name; a label without a message has a null message.
JsonValue label_json(const LabelConfig& label) {
  JsonObject object;
  add(object, "style", JsonValue(std::string(label_style_name(label.style))));
  serialize_opt_string_field(object, "message", label.message);
  return JsonValue(std::move(object));
}

// The returned unexpected converts to an expected of any value type with this error, so the key
// and the value conversion can both return it directly.
std::unexpected<JsonViewError> fail(std::string message) { return std::unexpected(JsonViewError{std::move(message)}); }

// The text a metadata mapping key becomes.
std::expected<std::string, JsonViewError> key_text(const YamlValue& key) {
  using Text = std::expected<std::string, JsonViewError>;
  // Scalars become their text: true gives "true" and the number 1 gives "1". The typed overloads
  // win over the last, generic one, which is left with null, sequences and mappings; those have no
  // key text and fail.
  return std::visit(platform::Overloaded{
                        [](const std::string& s) -> Text { return s; },
                        [](bool b) -> Text { return std::string(b ? "true" : "false"); },
                        [](std::uint64_t u) -> Text { return fmt::format("{}", u); },
                        [](std::int64_t i) -> Text { return fmt::format("{}", i); },
                        [](double d) -> Text {
                          // This has to come before the formatting, or NaN and the infinities
                          // would turn into key text. As values they are treated differently:
                          // yaml_value_json writes them as null.
                          if (!std::isfinite(d)) return fail("float key must be finite (got NaN or +/-inf)");
                          return platform::reader::float_text(d);
                        },
                        [](const auto&) -> Text { return fail("key must be a string"); },
                    },
                    key.data);
}

}  // namespace

// The value is written as it is, and an empty string is still written as a string.
void serialize_string_field(JsonObject& object, std::string_view key, const std::string& value) {
  add(object, key, JsonValue(value));
}

// The member is added in both cases, so the object has the same keys whether or not the value was
// given.
void serialize_opt_string_field(JsonObject& object, std::string_view key, const std::optional<std::string>& value) {
  add(object, key, opt_string(value));
}

void serialize_globs_field(JsonObject& object, std::string_view key,
                           const std::optional<std::vector<RuleFileGlob>>& globs) {
  // An absent list and an empty one are different results: the first gives null, the second falls
  // through to an empty array.
  if (!globs) {
    add(object, key, JsonValue(nullptr));
    return;
  }
  JsonArray array;
  array.reserve(globs->size());
  for (const RuleFileGlob& glob : *globs) array.push_back(glob_json(glob));
  add(object, key, JsonValue(std::move(array)));
}

// Wraps the members in an object of their own. The members have a separate writer because
// relation_json needs them without this wrapping.
JsonValue rule_json(const SerializableRule& rule) {
  JsonObject object;
  add_rule_members(object, rule);
  return JsonValue(std::move(object));
}

// Appends to the caller's object, so the core has no level of its own in a document or a rewriter.
// Missing constraints, utils and transform are written as null, while the rule is always an
// object.
void serialize_rule_core_json(JsonObject& object, const SerializableRuleCore& core) {
  add(object, "rule", rule_json(core.rule));
  add(object, "constraints", opt_map_json(core.constraints, rule_json));
  add(object, "utils", opt_map_json(core.utils, rule_json));
  add(object, "transform", opt_map_json(core.transform, transformation_json));
}

// The form that was read is kept: a list with one fix stays an array of one and is not reduced to
// the bare object.
JsonValue serialize_fixer_json(const SerializableFixer& fixer) {
  return std::visit(platform::Overloaded{
                        [](const std::string& text) { return JsonValue(text); },
                        [](const SerializableFixConfig& config) { return fix_config_json(config); },
                        [](const std::vector<SerializableFixConfig>& list) {
                          JsonArray array;
                          array.reserve(list.size());
                          for (const SerializableFixConfig& config : list) array.push_back(fix_config_json(config));
                          return JsonValue(std::move(array));
                        },
                    },
                    fixer);
}

std::expected<JsonValue, JsonViewError> yaml_value_json(const YamlValue& value) {
  using Json = std::expected<JsonValue, JsonViewError>;
  // Unsigned and signed integers keep separate paths, so large unsigned values are not forced into
  // a signed type. A float that is NaN or infinite becomes null, because JSON has no number for
  // it.
  return std::visit(platform::Overloaded{
                        [](YamlValue::Null) -> Json { return JsonValue(nullptr); },
                        [](bool b) -> Json { return JsonValue(b); },
                        [](std::uint64_t u) -> Json { return JsonValue(u); },
                        [](std::int64_t i) -> Json { return JsonValue(i); },
                        [](double d) -> Json { return std::isfinite(d) ? JsonValue(d) : JsonValue(nullptr); },
                        [](const std::string& s) -> Json { return JsonValue(s); },
                        [](const YamlValue::Sequence& items) -> Json {
                          JsonArray array;
                          array.reserve(items.size());
                          for (const YamlValue& item : items) {
                            // The recursion carries the first failure straight up, and the partly
                            // built array is dropped. The element can be returned as it stands
                            // because it has this function's result type.
                            auto element = yaml_value_json(item);
                            if (!element) return element;
                            array.push_back(std::move(*element));
                          }
                          return JsonValue(std::move(array));
                        },
                        [](const YamlValue::Mapping& entries) -> Json {
                          JsonObject object;
                          object.reserve(entries.size());
                          // Holds the keys already written, as strings. It is needed besides the
                          // object because add does not look for duplicates.
                          std::set<std::string, std::less<>> keys;
                          for (const auto& [key, field] : entries) {
                            auto text = key_text(key);
                            // The key's result type differs from this lambda's, so only the error
                            // is moved on. Keys are checked before their values, so a bad key is
                            // reported ahead of a bad value in the same entry.
                            if (!text) return std::unexpected(std::move(text.error()));
                            // distinct YAML keys such as 1 and "1" would otherwise merge silently
                            if (!keys.insert(*text).second) {
                              return fail(fmt::format("key {} is given twice once written as a string",
                                                      platform::reader::quoted(*text)));
                            }
                            auto element = yaml_value_json(field);
                            if (!element) return element;
                            add(object, *text, std::move(*element));
                          }
                          return JsonValue(std::move(object));
                        },
                    },
                    value.data);
}

// Four of the members come from the core and the other twelve are added here. If the metadata
// fails, the object built up to then is discarded and only the error is returned.
std::expected<JsonValue, JsonViewError> rule_config_json(const SerializableRuleConfig& config) {
  JsonObject object;
  serialize_rule_core_json(object, config.core);
  add(object, "fix", config.fix ? serialize_fixer_json(*config.fix) : JsonValue(nullptr));
  JsonValue rewriters(nullptr);
  // As with the other optional parts, no rewriters gives null and an empty list gives an empty
  // array.
  if (config.rewriters) {
    JsonArray array;
    for (const SerializableRewriter& rewriter : *config.rewriters) {
      // A rewriter is a small document: id and fix sit beside the flattened core members. Its fix
      // is not optional, so there is no null case.
      JsonObject entry;
      serialize_string_field(entry, "id", rewriter.id);
      add(entry, "fix", serialize_fixer_json(rewriter.fix));
      serialize_rule_core_json(entry, rewriter.core);
      array.emplace_back(std::move(entry));
    }
    rewriters = JsonValue(std::move(array));
  }
  add(object, "rewriters", std::move(rewriters));
  serialize_string_field(object, "id", config.id);
  add(object, "language", JsonValue(std::string(norvel_language::support_lang_name(config.language))));
  serialize_string_field(object, "message", config.message);
  serialize_opt_string_field(object, "note", config.note);
  add(object, "severity", JsonValue(std::string(severity_name(config.severity))));
  add(object, "labels", opt_map_json(config.labels, label_json));
  serialize_globs_field(object, "files", config.files);
  serialize_globs_field(object, "ignores", config.ignores);
  serialize_opt_string_field(object, "url", config.url);
  // Converted last, and held as null until then, so a document without metadata still gets the
  // member.
  JsonValue metadata(nullptr);
  if (config.metadata) {
    JsonObject entries;
    // The top-level metadata keys are used as they are. Only keys of mappings nested inside a
    // value pass through the key conversion and its duplicate check.
    for (const auto& [key, value] : *config.metadata) {
      auto converted = yaml_value_json(value);
      if (!converted) return std::unexpected(std::move(converted.error()));
      add(entries, key, std::move(*converted));
    }
    metadata = JsonValue(std::move(entries));
  }
  add(object, "metadata", std::move(metadata));
  return JsonValue(std::move(object));
}

}  // namespace norvel_config

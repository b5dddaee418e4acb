// The JSON view of a rule document: the document as read, written out as one generic JSON
// value whose shape the rule set relies on when it analyses rules by key name. Absent rule keys
// are left out; absent optional members of documents, relations, contextual patterns,
// nthChild objects, positions and transformations are written as null. Objects are written
// through the one JSON writer, sorted by key.
//
// The writers below add members to an object under construction (`JsonObject`). Only metadata
// can fail to be written, for a key that cannot become a string; everything else read from a
// document always can.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvel-config/rule_config.hpp"
#include "platform/json/value.hpp"

namespace norvel_config {

struct JsonViewError {
  std::string message;
  const std::string& display() const { return message; }
};

// Adds `rule`, `constraints`, `utils` and `transform`.
void serialize_rule_core_json(platform::json::JsonObject& object, const SerializableRuleCore& core);
// A template as a string, one fix object as an object, a list as an array.
platform::json::JsonValue serialize_fixer_json(const SerializableFixer& fixer);
// Adds `key` with null or the array of globs.
void serialize_globs_field(platform::json::JsonObject& object, std::string_view key,
                           const std::optional<std::vector<RuleFileGlob>>& globs);
void serialize_opt_string_field(platform::json::JsonObject& object, std::string_view key,
                                const std::optional<std::string>& value);
void serialize_string_field(platform::json::JsonObject& object, std::string_view key, const std::string& value);

// A rule object: one member for each key that is present.
platform::json::JsonValue rule_json(const SerializableRule& rule);

// A metadata value; a mapping key that is null, a collection or a non-finite float fails, and
// so do two keys that become the same string.
std::expected<platform::json::JsonValue, JsonViewError> yaml_value_json(const platform::yaml::YamlValue& value);

// The document object with its sixteen members.
std::expected<platform::json::JsonValue, JsonViewError> rule_config_json(const SerializableRuleConfig& config);

}  // namespace norvel_config

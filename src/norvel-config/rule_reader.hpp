// Reading rule objects from YAML value trees: `SerializableRule`, the relation objects of
// `inside`/`has`/`precedes`/`follows` (also used for a fix's expandStart/expandEnd) and
// `nthChild` values, with the reader messages of the rule language. Errors carry no position:
// a value tree has none, so the caller attaches that of the node it read directly.
#pragma once

#include <expected>

#include "norvel-config/serializable_rule.hpp"
#include "platform/read_error.hpp"
#include "platform/yaml/value.hpp"

namespace norvel_config {

std::expected<SerializableRule, platform::ReadError> read_serializable_rule(const platform::yaml::YamlValue& value);
std::expected<Relation, platform::ReadError> read_relation(const platform::yaml::YamlValue& value);
std::expected<SerializableNthChild, platform::ReadError> read_nth_child(const platform::yaml::YamlValue& value);

}  // namespace norvel_config

// Reading the rule-core keys (`rule`, `constraints`, `utils`, `transform`) of a rule document
// or a rewriter from a value-tree mapping, and each `transform` entry in its two forms. Errors
// carry no position: a value tree has none, so the reader of the enclosing node places them.
#pragma once

#include <expected>

#include "norvel-config/rule_core.hpp"
#include "norvel-config/transform.hpp"
#include "platform/read_error.hpp"
#include "platform/yaml/value.hpp"

namespace norvel_config {

// The four keys of a mapping; other keys are not looked at. A key given twice is a duplicate
// field, a missing `rule` a missing field.
std::expected<SerializableRuleCore, platform::ReadError> read_serializable_rule_core(
    const platform::yaml::YamlValue& value);

// A text is the one-line form (parsed when the core is built); anything else must be an object
// of one of the four kinds, else "data did not match any variant of untagged enum
// Transformation", whatever the object's own fault.
std::expected<Transformation, platform::ReadError> read_transformation(const platform::yaml::YamlValue& value);

}  // namespace norvel_config

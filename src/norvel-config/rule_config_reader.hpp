// Reading one YAML document into a `SerializableRuleConfig`. The document's own keys are read
// straight from its nodes, in document order, each error positioned at the offending node with
// its key path; the rule-core keys and every undeclared key are taken into value trees first,
// and the rule core is read from them after the last key, its errors placed at the document.
// The reader keeps no state between calls.
#pragma once

#include <expected>

#include "norvel-config/rule_config.hpp"
#include "platform/read_error.hpp"
#include "platform/yaml/node.hpp"

namespace norvel_config {

std::expected<SerializableRuleConfig, platform::ReadError> read_rule_config_yaml(
    const platform::yaml::YamlDocument& document);

// One entry of `rewriters`: `id` and `fix` are its own keys (both required), every other key
// goes to its rule core. Errors of the value trees are placed at the entry.
std::expected<SerializableRewriter, platform::ReadError> read_rewriter(const platform::yaml::YamlNode& node);

}  // namespace norvel_config

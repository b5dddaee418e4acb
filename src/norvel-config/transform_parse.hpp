// The one-line form of a transformation, `kind(source, key=value, ...)`: split into its kind,
// source and arguments, each argument value read as a YAML text into the kind's field.
#pragma once

#include <expected>
#include <string_view>

#include "norvel-config/transform.hpp"
#include "norvel-config/transform_error.hpp"
#include "platform/yaml/node.hpp"

namespace norvel_config {

// The transformation as the object form reads it: source as text, `replace` compiled.
std::expected<TransformObject, TransformParseError> parse_transform_string(std::string_view text);

// The names of `toCase` and `separatedBy` values, for every reader of them.
std::expected<StringCase, std::string> read_string_case(const platform::yaml::YamlNode& node);
std::expected<Separator, std::string> read_separator(const platform::yaml::YamlNode& node);

}  // namespace norvel_config

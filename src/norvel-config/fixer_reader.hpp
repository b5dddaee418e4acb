// Reading the value of `fix` from a value tree: a template text, one fix object (a mapping, or
// a sequence of its four values in key order), or a list of fix objects, tried in this order.
// Whatever the reason, a value that fits none gives the one message "data did not match any
// variant of untagged enum SerializableFixer", without a position of its own.
#pragma once

#include <expected>

#include "norvel-config/fixer.hpp"
#include "platform/read_error.hpp"
#include "platform/yaml/value.hpp"

namespace norvel_config {

std::expected<SerializableFixer, platform::ReadError> read_serializable_fixer(const platform::yaml::YamlValue& value);

}  // namespace norvel_config

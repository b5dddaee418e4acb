// The JSON form of TOML values, for the program's JSON outputs: texts, numbers, booleans,
// arrays and tables map to their JSON counterparts; a date or time becomes an object with the
// single member "$__toml_private_datetime" holding its TOML text.
#pragma once

#include "platform/json/value.hpp"
#include "platform/toml/value.hpp"

namespace platform::toml {

platform::json::JsonValue toml_to_json(const TomlValue& value);

}  // namespace platform::toml

// Writing TOML values as text: the inline form of one value, as it would stand on the right
// of `key = ` in a TOML document.
#pragma once

#include <string>
#include <string_view>

#include "platform/toml/value.hpp"

namespace platform::toml {

// Texts in double quotes with TOML's escapes (\" \\ \b \t \n \f \r, other control characters
// as \uXXXX); integers in decimal; floats with the shortest digits that read back ("1.0",
// "inf", "-inf", "nan"); booleans; dates and times in RFC 3339 form; arrays as "[a, b]";
// tables as "{ key = value, … }" in entry order, keys bare when they are made of ASCII
// letters, digits, "-" and "_", quoted otherwise.
std::string toml_value_text(const TomlValue& value);

// A text in double quotes with the escapes above. It is also a YAML double-quoted scalar of
// the same text, since YAML knows every escape it uses.
std::string toml_string_text(std::string_view text);

// A key as TOML writes it: bare, or quoted like a text.
std::string toml_key_text(std::string_view key);

}  // namespace platform::toml

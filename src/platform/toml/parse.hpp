// The TOML reader: turns a text into the positioned value tree of toml/value.hpp (toml++
// underneath). A key given twice is refused with "duplicate key"; any other text that is not
// TOML with toml++'s own message; both with the position toml++ gives.
#pragma once

#include <expected>
#include <string_view>

#include "platform/read_error.hpp"
#include "platform/toml/value.hpp"

namespace platform::toml {

// The root table of the document in `text`, as a value positioned at line 1 column 1.
std::expected<TomlValue, ReadError> parse_toml(std::string_view text);

}  // namespace platform::toml

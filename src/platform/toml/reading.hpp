// Typed reading of TOML values: the descriptions that the reader messages give of a TOML
// value, and the small readers out of which record readers are built (scalars, lists of
// strings, value-set names; records are toml/record.hpp's). Every failure is a ReadError with
// the message, the key path below the value that was handed in, and the position of the
// offending key or value when it has one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/read_error.hpp"
#include "platform/toml/value.hpp"

namespace platform::toml {

template <class T>
using TomlRead = std::expected<T, ReadError>;

// --- descriptions ------------------------------------------------------------------------------
// What was found, for "invalid type: {}, expected {}": "string \"x\"", "integer `3`",
// "floating point `400.0`", "boolean `true`", "sequence" for an array, "map" for a table and
// for a date-time.
std::string describe_toml_value(const TomlValue& value);
// The kind's own word: "string", "integer", "float", "boolean", "datetime", "array", "table".
std::string_view toml_kind_name(TomlKind kind);

// --- errors --------------------------------------------------------------------------------------
ReadError toml_error_at(const TomlValue& value, std::string message);
// "invalid type: {found}, expected {expected}" at the value.
ReadError toml_invalid_type(const TomlValue& value, std::string_view expected);

// --- scalars and lists ---------------------------------------------------------------------------
TomlRead<std::string> read_toml_string(const TomlValue& value);  // expects "a string"
TomlRead<bool> read_toml_bool(const TomlValue& value);           // expects "a boolean"
// Any TOML integer; `expected` names the type wanted ("i64").
TomlRead<std::int64_t> read_toml_integer(const TomlValue& value, std::string_view expected);
// A TOML integer that is not negative; a negative one fails with "invalid value: {}, expected {}".
TomlRead<std::uint64_t> read_toml_unsigned(const TomlValue& value, std::string_view expected);
// An array whose every element is a string: the array expects "a sequence", each element "a string".
TomlRead<std::vector<std::string>> read_toml_string_list(const TomlValue& value);
// The value as an array or a table, or the invalid-type error naming `expected`.
TomlRead<std::reference_wrapper<const TomlArray>> expect_toml_array(const TomlValue& value,
                                                                    std::string_view expected = "a sequence");
TomlRead<std::reference_wrapper<const TomlTable>> expect_toml_table(const TomlValue& value,
                                                                    std::string_view expected = "a map");

// --- value-set names -----------------------------------------------------------------------------
// The position in `names` of the name that `value` spells: a string that is one of the names,
// or a one-entry table whose key is one of the names and whose value is an empty table or an
// empty array. Fails with "unknown variant `{}`, expected {}", "wanted string or table",
// "wanted exactly 1 element, …", "expected empty table", "expected empty array" or
// "expected table, found {}".
TomlRead<std::size_t> read_toml_name(const TomlValue& value, std::span<const std::string_view> names);

}  // namespace platform::toml

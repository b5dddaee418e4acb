// Typed reading of TOML values: the descriptions that the reader messages give of a TOML
// value, and the small readers out of which record readers are built (scalars, lists of
// strings, value-set names, tables checked against a field list, records written as arrays).
// Every failure is a ReadError with the message, the key path below the value that was handed
// in, and the position of the offending key or value when it has one.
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
// "unknown field `{key}`, expected {fields}" at the entry's key.
ReadError toml_unknown_field(const TomlEntry& entry, std::span<const std::string_view> fields);
// The error moved below a key or a list position of the value that holds it: "id" under the
// key "rules" becomes "rules.id", under the position 0 "[0].id".
ReadError within_toml_key(ReadError error, std::string_view key);
ReadError within_toml_index(ReadError error, std::size_t index);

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

// --- records -------------------------------------------------------------------------------------
// Reads the value of one field; `field` is its position in the record's field list.
using TomlFieldReader = std::function<std::expected<void, ReadError>(std::size_t field, const TomlValue& value)>;

// Which fields of a record were given, by position in its field list.
using TomlFieldsGiven = std::vector<bool>;

// Reads a record written as a table: `record` must be a table (else the invalid-type error
// naming `expected_record`, e.g. "struct Rule"); its entries are visited in document order,
// a key not in `fields` fails with the unknown-field error, and every other value goes to
// `read_field`, whose failure ends the reading (moved below the entry's key).
TomlRead<TomlFieldsGiven> read_toml_fields(const TomlValue& record, std::string_view expected_record,
                                           std::span<const std::string_view> fields, const TomlFieldReader& read_field);

// Fails with "missing field `{}`" for the first of `required` (in the order given) that was not
// given, at the record's position.
std::expected<void, ReadError> require_toml_fields(const TomlValue& record, const TomlFieldsGiven& given,
                                                   std::span<const std::string_view> fields,
                                                   std::span<const std::string_view> required);

// How a record may be written as an array of its field values in field order.
struct TomlPositionalShape {
  std::size_t fields = 0;    // the record's field count
  std::size_t required = 0;  // elements that must be there: an array that ends sooner fails
  // The expectation of the invalid-length message, e.g. "struct OptionSpec with 3 elements".
  std::string_view expected;
  // Elements after the last field are ignored when absent; when present they are refused with
  // "invalid length {}, expected {}" naming this text.
  std::optional<std::string_view> too_long_expected;
};

// Reads a record written as an array: `read_field` gets element i as field i, in order, for
// the elements that are there; returns how many fields were given. An array shorter than
// `required` fails with "invalid length {}, expected {}" after the elements it has are read.
TomlRead<std::size_t> read_toml_positional(const TomlValue& array_value, const TomlPositionalShape& shape,
                                           const TomlFieldReader& read_field);

}  // namespace platform::toml

// Typed reading of a `JsonValue`: texts, unsigned offsets, sequences and records, with the
// shared reader messages. A record is an object with its listed fields (missing and duplicate
// ones refused, unknown ones ignored) or an array of its field values in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/json/value.hpp"
#include "platform/read_error.hpp"

namespace platform {

template <class T>
using JsonRead = std::expected<T, ReadError>;

// What a value is, for "invalid type: {}" ("unit value", "integer `-1`", "map", ...).
std::string describe_json(const JsonValue& value);

// Key paths of nested values: "rules[0].languages".
std::string json_field_path(std::string_view parent, std::string_view field);
std::string json_element_path(std::string_view parent, std::size_t index);

// The error for a value of the wrong kind: "invalid type: {found}, expected {expected}".
ReadError json_type_error(const JsonValue& found, std::string_view expected, std::string_view path);

JsonRead<std::string> read_json_string(const JsonValue& value, std::string_view path);
// An unsigned machine-word integer: a negative integer is an invalid value, a number with a
// fraction or an exponent an invalid type.
JsonRead<std::uint64_t> read_json_usize(const JsonValue& value, std::string_view path);

// A JSON array read element by element with `read_element(value, path)`.
template <class ReadElement>
auto read_json_sequence(const JsonValue& value, std::string_view path, ReadElement&& read_element)
    -> JsonRead<std::vector<typename std::invoke_result_t<ReadElement&, const JsonValue&, std::string_view>::value_type>> {
  using Element = typename std::invoke_result_t<ReadElement&, const JsonValue&, std::string_view>::value_type;
  const auto* array = value.get_if<JsonArray>();
  if (array == nullptr) return std::unexpected(json_type_error(value, "a sequence", path));
  std::vector<Element> out;
  out.reserve(array->size());
  for (std::size_t i = 0; i < array->size(); ++i) {
    auto element = read_element((*array)[i], json_element_path(path, i));
    if (!element) return std::unexpected(std::move(element.error()));
    out.push_back(std::move(*element));
  }
  return out;
}

// The name of a record type and its fields in declaration order.
struct JsonRecordShape {
  std::string_view name;                 // "RuleInfo": messages say "struct RuleInfo"
  std::span<const std::string_view> fields;
};

namespace json_record_detail {
ReadError not_a_record(const JsonValue& value, const JsonRecordShape& shape, std::string_view path);
ReadError too_few_elements(std::size_t length, const JsonRecordShape& shape, std::string_view path);
ReadError too_many_elements(std::size_t length, std::string_view path);
ReadError duplicate(std::string_view field, std::string_view path);
ReadError missing(std::string_view field, std::string_view path);
// The index of `key` among the fields, or `fields.size()` for a key that is not listed.
std::size_t field_index(const JsonRecordShape& shape, std::string_view key);
}  // namespace json_record_detail

// Reads a record: `read_field(index, value, path)` is called once per field, in document
// order for an object and in field order for an array, and returns `JsonRead<void>`. The
// first error is returned, as a deserializer meets them: a field's own error before a later
// duplicate, missing fields (first in declaration order) after all members.
template <class ReadField>
JsonRead<void> read_json_record(const JsonValue& value, const JsonRecordShape& shape, std::string_view path,
                                ReadField&& read_field) {
  namespace d = json_record_detail;
  const std::size_t count = shape.fields.size();
  if (const auto* array = value.get_if<JsonArray>()) {
    for (std::size_t i = 0; i < count; ++i) {
      if (i >= array->size()) return std::unexpected(d::too_few_elements(i, shape, path));
      auto read = read_field(i, (*array)[i], json_element_path(path, i));
      if (!read) return read;
    }
    if (array->size() > count) return std::unexpected(d::too_many_elements(array->size(), path));
    return {};
  }
  const auto* object = value.get_if<JsonObject>();
  if (object == nullptr) return std::unexpected(d::not_a_record(value, shape, path));
  std::vector<bool> seen(count, false);
  for (const JsonMember& member : *object) {
    const std::size_t index = d::field_index(shape, member.key);
    if (index == count) continue;  // unknown keys are ignored
    if (seen[index]) return std::unexpected(d::duplicate(shape.fields[index], path));
    seen[index] = true;
    auto read = read_field(index, member.value, json_field_path(path, member.key));
    if (!read) return read;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!seen[i]) return std::unexpected(d::missing(shape.fields[i], path));
  }
  return {};
}

}  // namespace platform

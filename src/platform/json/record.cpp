// Typed reading of JSON values: descriptions, key paths and the record, text and offset
// errors, all worded by the shared reader messages.
#include "platform/json/record.hpp"

#include <fmt/format.h>

#include "platform/reader_messages.hpp"

namespace platform {

namespace {
constexpr std::string_view kUsize = "usize";
}

std::string describe_json(const JsonValue& value) {
  if (value.is_null()) return reader::describe_unit();
  if (const bool* b = value.get_if<bool>()) return reader::describe_bool(*b);
  if (const auto* i = value.get_if<std::int64_t>()) return reader::describe_integer(*i);
  if (const auto* u = value.get_if<std::uint64_t>()) return reader::describe_unsigned(*u);
  if (const auto* d = value.get_if<double>()) return reader::describe_float(*d);
  if (const auto* s = value.get_if<std::string>()) return reader::describe_string(*s);
  if (value.get_if<JsonArray>() != nullptr) return reader::describe_sequence();
  return reader::describe_map();
}

std::string json_field_path(std::string_view parent, std::string_view field) {
  if (parent.empty()) return std::string(field);
  return fmt::format("{}.{}", parent, field);
}

std::string json_element_path(std::string_view parent, std::size_t index) {
  return fmt::format("{}[{}]", parent, index);
}

ReadError json_type_error(const JsonValue& found, std::string_view expected, std::string_view path) {
  return ReadError{reader::invalid_type(describe_json(found), expected), std::string(path), std::nullopt};
}

JsonRead<std::string> read_json_string(const JsonValue& value, std::string_view path) {
  if (const auto* s = value.get_if<std::string>()) return *s;
  return std::unexpected(json_type_error(value, "a string", path));
}

JsonRead<std::uint64_t> read_json_usize(const JsonValue& value, std::string_view path) {
  if (const auto* u = value.get_if<std::uint64_t>()) return *u;
  if (const auto* i = value.get_if<std::int64_t>()) {
    if (*i >= 0) return static_cast<std::uint64_t>(*i);
    return std::unexpected(
        ReadError{reader::invalid_value(reader::describe_integer(*i), kUsize), std::string(path), std::nullopt});
  }
  return std::unexpected(json_type_error(value, kUsize, path));
}

namespace json_record_detail {

ReadError not_a_record(const JsonValue& value, const JsonRecordShape& shape, std::string_view path) {
  return json_type_error(value, fmt::format("struct {}", shape.name), path);
}

ReadError too_few_elements(std::size_t length, const JsonRecordShape& shape, std::string_view path) {
  const std::size_t count = shape.fields.size();
  const std::string expected =
      fmt::format("struct {} with {} element{}", shape.name, count, count == 1 ? "" : "s");
  return ReadError{reader::invalid_length(length, expected), std::string(path), std::nullopt};
}

ReadError too_many_elements(std::size_t length, std::string_view path) {
  return ReadError{reader::invalid_length(length, "fewer elements in array"), std::string(path), std::nullopt};
}

ReadError duplicate(std::string_view field, std::string_view path) {
  return ReadError{reader::duplicate_field(field), std::string(path), std::nullopt};
}

ReadError missing(std::string_view field, std::string_view path) {
  return ReadError{reader::missing_field(field), std::string(path), std::nullopt};
}

std::size_t field_index(const JsonRecordShape& shape, std::string_view key) {
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    if (shape.fields[i] == key) return i;
  }
  return shape.fields.size();
}

}  // namespace json_record_detail

}  // namespace platform

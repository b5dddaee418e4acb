// JSON for the record reader: objects are mappings with text keys, arrays are sequences.
// Errors carry no position (the JSON tree keeps none) and the key path below the value
// handed in; a key given twice is placed at the record that holds it. Each error names its
// subject (the value, or for a key the member), which `json_subject_position` finds in the
// text. Also the JSON scalar readers, and `json_record`, the shape of a record as JSON
// carries it.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/value.hpp"
#include "platform/read_error.hpp"
#include "platform/reader/key_path.hpp"
#include "platform/reader/record.hpp"

namespace platform::json {

template <class T>
using JsonRead = std::expected<T, ReadError>;

// What a value is, for "invalid type: {}" ("unit value", "integer `-1`", "map", ...).
std::string describe_json(const JsonValue& value);

JsonRead<std::string> read_json_string(const JsonValue& value);
// An unsigned machine-word integer: a negative integer is an invalid value, a number with a
// fraction or an exponent an invalid type.
JsonRead<std::uint64_t> read_json_usize(const JsonValue& value);

// A record named `name` ("RuleInfo": messages say "struct RuleInfo") whose every field must
// be given: as an object (other keys ignored) or as an array of the field values in order.
template <class Record>
reader::RecordShape<Record, JsonValue> json_record(std::string_view name,
                                                   std::vector<reader::Field<Record, JsonValue>> fields) {
  for (auto& f : fields) f.presence = reader::Presence::Required;
  const std::size_t count = fields.size();
  return reader::RecordShape<Record, JsonValue>{
      .expected = fmt::format("struct {}", name),
      .fields = std::move(fields),
      .unknown = reader::UnknownKeys::Ignore,
      .positional = reader::Positional{count,
                                       fmt::format("struct {} with {} element{}", name, count, count == 1 ? "" : "s"),
                                       "fewer elements in array"},
  };
}

}  // namespace platform::json

namespace platform::reader {

template <>
struct RecordFormat<json::JsonValue> {
  using Value = json::JsonValue;
  using Entry = json::JsonMember;

  static const std::vector<Entry>* entries(const Value& value) { return value.get_if<json::JsonObject>(); }
  static const std::vector<Value>* items(const Value& value) { return value.get_if<json::JsonArray>(); }
  static FieldKey key(const Entry& entry) { return FieldKey::named(entry.key); }
  static const Value& value(const Entry& entry) { return entry.value; }
  static std::string describe(const Value& value) { return json::describe_json(value); }
  static std::string describe_key(const Entry& entry) { return describe_string(entry.key); }
  static ReadError error_at(const Value& value, std::string message) {
    return ReadError{std::move(message), "", std::nullopt, &value};
  }
  static ReadError key_error(const Entry& entry, std::string message) {
    return ReadError{std::move(message), "", std::nullopt, &entry};
  }
  static ReadError duplicate_error(const Value&, const Entry& entry, std::string message) {
    return ReadError{std::move(message), "", std::nullopt, &entry};
  }
  static ReadError within_entry(ReadError error, const Entry& entry) { return within_key(std::move(error), entry.key); }
  static ReadError within_index(ReadError error, std::size_t index) {
    return reader::within_index(std::move(error), index);
  }
};

}  // namespace platform::reader

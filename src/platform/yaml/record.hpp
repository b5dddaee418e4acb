// YAML value trees for the record reader: mappings (keys of any kind) and sequences. A value
// tree keeps no positions, so its errors carry neither a position nor a key path: the reader
// of the document attaches those of the nearest node it read directly. Also the YAML scalar
// readers that records share.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/reader/record.hpp"
#include "platform/yaml/value.hpp"

namespace platform::yaml {

template <class T>
using YamlRead = std::expected<T, ReadError>;

// A string; anything else is refused as expecting "a string".
YamlRead<std::string> read_yaml_string(const YamlValue& value);
// An unsigned machine-word integer: a negative integer is an invalid value, anything else
// (null included) an invalid type, both expecting "usize".
YamlRead<std::size_t> read_yaml_usize(const YamlValue& value);
// A boolean; anything else is refused as expecting "a boolean".
YamlRead<bool> read_yaml_bool(const YamlValue& value);

// A record field whose null value means none: it leaves the field as it was; any other value
// goes to `read`.
template <class Record, class Member, class ReadValue>
auto nullable_field(Member Record::*member, ReadValue read) {
  return [store = reader::field(member, read)](Record& record, const YamlValue& value) -> reader::Step {
    if (value.is_null()) return {};
    return store(record, value);
  };
}

}  // namespace platform::yaml

namespace platform::reader {

template <>
struct RecordFormat<yaml::YamlValue> {
  using Value = yaml::YamlValue;
  using Entry = yaml::YamlValueEntry;

  static const std::vector<Entry>* entries(const Value& value) { return value.mapping(); }
  static const std::vector<Value>* items(const Value& value) { return value.sequence(); }
  static FieldKey key(const Entry& entry) {
    if (const std::string* name = entry.key.string()) return FieldKey::named(*name);
    if (const std::uint64_t* index = entry.key.unsigned_integer()) return FieldKey::numbered(*index);
    return FieldKey::other();
  }
  static const Value& value(const Entry& entry) { return entry.value; }
  static std::string describe(const Value& value) { return yaml::describe(value); }
  static std::string describe_key(const Entry& entry) { return yaml::describe(entry.key); }
  static ReadError error_at(const Value&, std::string message) {
    return ReadError{std::move(message), "", std::nullopt};
  }
  static ReadError key_error(const Entry&, std::string message) {
    return ReadError{std::move(message), "", std::nullopt};
  }
  static ReadError duplicate_error(const Value&, const Entry&, std::string message) {
    return ReadError{std::move(message), "", std::nullopt};
  }
  static ReadError within_entry(ReadError error, const Entry&) { return error; }
  static ReadError within_index(ReadError error, std::size_t) { return error; }
};

}  // namespace platform::reader

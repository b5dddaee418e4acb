// TOML for the record reader: tables are mappings with text keys, arrays are sequences.
// Errors carry the position of the offending value (of the key, for an unknown key) and the
// key path below the value handed in; a key given twice (only a table built in memory can
// hold one) is placed at its second value, below its key.
#pragma once

#include <string>
#include <vector>

#include "platform/reader/key_path.hpp"
#include "platform/reader/record.hpp"
#include "platform/toml/reading.hpp"
#include "platform/toml/value.hpp"

namespace platform::reader {

template <>
struct RecordFormat<toml::TomlValue> {
  using Value = toml::TomlValue;
  using Entry = toml::TomlEntry;

  static const std::vector<Entry>* entries(const Value& value) {
    const auto* table = value.as_table();
    return table == nullptr ? nullptr : &table->entries;
  }
  static const std::vector<Value>* items(const Value& value) { return value.as_array(); }
  static FieldKey key(const Entry& entry) { return FieldKey::named(entry.key); }
  static const Value& value(const Entry& entry) { return entry.value; }
  static std::string describe(const Value& value) { return toml::describe_toml_value(value); }
  static std::string describe_key(const Entry& entry) { return describe_string(entry.key); }
  static ReadError error_at(const Value& value, std::string message) {
    return toml::toml_error_at(value, std::move(message));
  }
  static ReadError key_error(const Entry& entry, std::string message) {
    return ReadError{std::move(message), "", entry.key_position ? entry.key_position : entry.value.position()};
  }
  static ReadError duplicate_error(const Value&, const Entry& entry, std::string message) {
    return within_key(error_at(entry.value, std::move(message)), entry.key);
  }
  static ReadError within_entry(ReadError error, const Entry& entry) { return within_key(std::move(error), entry.key); }
  static ReadError within_index(ReadError error, std::size_t index) {
    return reader::within_index(std::move(error), index);
  }
};

}  // namespace platform::reader

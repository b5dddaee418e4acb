// Records read straight from positioned YAML nodes, for the values a document reads directly
// (not through a value tree): every error carries the position of the node it is about, and
// its key path grows as it leaves each mapping and list. An error without a position (one met
// while interpreting a value tree) gets neither a position nor a path on the way out: the
// reader that holds the nearest node read directly places it (`placed_at`).
//
// Keys are taken as the scalar's text, unchanged; an empty plain scalar reads as a mapping
// without entries, as an empty document or a key with nothing after the colon does.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "platform/reader/key_path.hpp"
#include "platform/reader/record.hpp"
#include "platform/yaml/node.hpp"
#include "platform/yaml/value.hpp"

namespace platform::yaml {

// The error, placed at `node` with an empty key path when it has no position yet.
ReadError placed_at(ReadError error, const YamlNode& node);

// An optional text: null (the empty plain scalar, a plain ~, null, Null or NULL, or such a
// text tagged as null) is none; a scalar tagged as null with another text is an invalid value
// expecting "null"; any other scalar is its text; a collection expects "a string".
std::expected<std::optional<std::string>, ReadError> read_node_optional_text(const YamlNode& node);

// Whether the node is null as optional values read it (see `read_node_optional_text`).
bool is_null_node(const YamlNode& node);

}  // namespace platform::yaml

namespace platform::reader {

template <>
struct RecordFormat<yaml::YamlNode> {
  using Value = yaml::YamlNode;
  using Entry = yaml::YamlEntry;

  static const std::vector<Entry>* entries(const Value& value) {
    static const std::vector<Entry> kNoEntries;
    if (value.is_empty_plain()) return &kNoEntries;
    return value.is_mapping() ? &value.entries : nullptr;
  }
  static const std::vector<Value>* items(const Value& value) { return value.is_sequence() ? &value.items : nullptr; }
  static FieldKey key(const Entry& entry) {
    if (entry.key.is_scalar()) return FieldKey::named(entry.key.text);
    return FieldKey::other();
  }
  static const Value& value(const Entry& entry) { return entry.value; }
  static std::string describe(const Value& value) { return yaml::describe_node(value); }
  static std::string describe_key(const Entry& entry) { return yaml::describe_node(entry.key); }
  static ReadError error_at(const Value& value, std::string message) {
    return yaml::node_error(value, "", std::move(message));
  }
  static ReadError key_error(const Entry& entry, std::string message) {
    return yaml::node_error(entry.key, "", std::move(message));
  }
  // A key given twice is a fault of the mapping, so the error is placed there.
  static ReadError duplicate_error(const Value& mapping, const Entry&, std::string message) {
    return yaml::node_error(mapping, "", std::move(message));
  }
  static ReadError within_entry(ReadError error, const Entry& entry) {
    if (!error.position) return error;
    return within_key(std::move(error), entry.key.text);
  }
  static ReadError within_index(ReadError error, std::size_t index) {
    if (!error.position) return error;
    return reader::within_index(std::move(error), index);
  }
};

}  // namespace platform::reader

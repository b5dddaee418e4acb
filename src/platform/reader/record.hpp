// The one table-driven record reader of the typed readers, for TOML, YAML and JSON alike.
//
// A record type is described once by a `RecordShape`: its fields in declaration order, each
// with its key, the reader that stores its value and whether it must be given; whether the
// record may also be written as a sequence of its field values; and what becomes of keys that
// name no field. `read_record` then walks a mapping in document order, or a sequence in field
// order, and fails at the first problem with the reader messages ("missing field `{}`",
// "duplicate field `{}`", "unknown field `{}`, expected {}", "invalid length {}, expected {}",
// "invalid type: {}, expected {}").
//
// What differs between formats (how a mapping is walked, which kinds its keys have, where an
// error is placed and whether it gets a key path) is said by the format's `RecordFormat<Value>`,
// next to its adapter: toml/record.hpp, json/record.hpp, yaml/record.hpp. Include the one of
// the format you read.
//
// A new record is a function that returns its shape, built once:
//
//   const RecordShape<Event, TomlValue>& event_shape() {
//     static const RecordShape<Event, TomlValue> shape{"struct Event", {
//         {"version", field(&Event::version, read_toml_string), Presence::Required},
//         {"status", field(&Event::status, read_value_name<Status>)},
//     }};
//     return shape;
//   }
//
// and `read_record(value, event_shape())`. A shape is immutable once built: many threads may
// read with it at once.
#pragma once

#include <fmt/format.h>

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/invariant.hpp"
#include "platform/read_error.hpp"
#include "platform/reader/messages.hpp"

namespace platform::reader {

template <class T>
using Read = std::expected<T, ReadError>;
using Step = std::expected<void, ReadError>;

// Specialised for each value type by its adapter. A specialisation provides:
//   using Entry;                                          one entry of a mapping
//   static const std::vector<Entry>* entries(const Value&);   null when not a mapping
//   static const std::vector<Value>* items(const Value&);     null when not a sequence
//   static FieldKey key(const Entry&);
//   static const Value& value(const Entry&);
//   static std::string describe(const Value&);            "string \"x\"", "map", ...
//   static std::string describe_key(const Entry&);
//   static ReadError error_at(const Value&, std::string message);     an error about a value
//   static ReadError key_error(const Entry&, std::string message);    an error about a key
//   static ReadError duplicate_error(const Value& mapping, const Entry&, std::string message);
//   static ReadError within_entry(ReadError, const Entry&);    moved below the entry's key
//   static ReadError within_index(ReadError, std::size_t);     moved below a list position
template <class Value>
struct RecordFormat;

// A mapping key as the record reader sees it: a text, an unsigned integer, or anything else
// (only YAML has keys that are not texts).
struct FieldKey {
  enum class Kind { Name, Index, Other };
  Kind kind = Kind::Name;
  std::string_view name;
  std::uint64_t index = 0;

  static FieldKey named(std::string_view name) { return FieldKey{Kind::Name, name, 0}; }
  static FieldKey numbered(std::uint64_t index) { return FieldKey{Kind::Index, {}, index}; }
  static FieldKey other() { return FieldKey{Kind::Other, {}, 0}; }
};

enum class Presence { Optional, Required };

template <class Record, class Value>
struct Field {
  std::string_view key;
  std::function<Step(Record&, const Value&)> read;
  Presence presence = Presence::Optional;
};

// What becomes of a key that names no field: refused with a message, or skipped unread.
enum class UnknownKeys { Refuse, Ignore };

// Which keys a mapping of the record may use besides field names (YAML).
struct KeyForms {
  // Unsigned integers select fields by position; one past the fields is an unknown key.
  bool indices = false;
  // Keys that are neither texts nor, with `indices`, unsigned integers: refused with
  // "invalid type: {}, expected field identifier", or skipped.
  UnknownKeys other_kinds = UnknownKeys::Refuse;
};

// How a record written as a sequence of its field values in field order is read: the
// elements there are read first, then the length is judged.
struct Positional {
  std::size_t required = 0;  // fewer elements: "invalid length {}, expected {too_short}"
  std::string too_short;
  // More elements than fields: "invalid length {}, expected {too_long}"; when none, the
  // elements after the last field are ignored.
  std::optional<std::string> too_long;
};

template <class Record, class Value>
struct RecordShape {
  // What a value that is neither a mapping nor (with `positional`) a sequence is refused as
  // expecting: "struct Rule", "a map".
  std::string expected;
  std::vector<Field<Record, Value>> fields;
  UnknownKeys unknown = UnknownKeys::Refuse;
  std::optional<Positional> positional = std::nullopt;
  KeyForms keys = {};
  // When set, takes every text key that names no field, with its value, instead of `unknown`.
  std::function<Step(Record&, std::string_view key, const Value&)> other_keys = nullptr;

  std::optional<std::size_t> index_of(std::string_view key) const {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].key == key) return i;
    }
    return std::nullopt;
  }
  std::vector<std::string_view> field_keys() const {
    std::vector<std::string_view> out;
    out.reserve(fields.size());
    for (const auto& f : fields) out.push_back(f.key);
    return out;
  }
};

// A field reader that stores in `member` what `read` (value -> Read<T>) gives.
template <class Record, class Member, class ReadValue>
auto field(Member Record::*member, ReadValue read) {
  return [member, read](Record& record, const auto& value) -> Step {
    auto got = read(value);
    if (!got) return std::unexpected(std::move(got.error()));
    record.*member = std::move(*got);
    return {};
  };
}

namespace record_detail {

inline constexpr std::size_t kMaxFields = 64;

template <class Record, class Value>
Step read_items(Record& record, const Value& value, const std::vector<Value>& items,
                const RecordShape<Record, Value>& shape) {
  using Format = RecordFormat<Value>;
  const Positional& positional = *shape.positional;
  const std::size_t count = shape.fields.size();
  for (std::size_t i = 0; i < items.size() && i < count; ++i) {
    if (auto step = shape.fields[i].read(record, items[i]); !step) {
      return std::unexpected(Format::within_index(std::move(step.error()), i));
    }
  }
  if (items.size() < positional.required) {
    return std::unexpected(Format::error_at(value, invalid_length(items.size(), positional.too_short)));
  }
  if (items.size() > count && positional.too_long) {
    return std::unexpected(Format::error_at(value, invalid_length(items.size(), *positional.too_long)));
  }
  return {};
}

// The field an entry's key selects; none for a key that is skipped.
template <class Record, class Value, class Entry>
Read<std::optional<std::size_t>> field_of(Record& record, const Entry& entry, const RecordShape<Record, Value>& shape) {
  using Format = RecordFormat<Value>;
  const FieldKey key = Format::key(entry);
  const std::size_t count = shape.fields.size();
  if (key.kind == FieldKey::Kind::Name) {
    if (auto index = shape.index_of(key.name)) return index;
    if (shape.other_keys) {
      if (auto step = shape.other_keys(record, key.name, Format::value(entry)); !step) {
        return std::unexpected(Format::within_entry(std::move(step.error()), entry));
      }
      return std::nullopt;
    }
    if (shape.unknown == UnknownKeys::Ignore) return std::nullopt;
    return std::unexpected(Format::key_error(entry, unknown_field(key.name, shape.field_keys())));
  }
  if (key.kind == FieldKey::Kind::Index && shape.keys.indices) {
    if (key.index < count) return static_cast<std::size_t>(key.index);
    if (shape.unknown == UnknownKeys::Ignore) return std::nullopt;
    return std::unexpected(Format::key_error(entry, invalid_value(Format::describe_key(entry),
                                                                  fmt::format("field index 0 <= i < {}", count))));
  }
  if (shape.keys.other_kinds == UnknownKeys::Ignore) return std::nullopt;
  return std::unexpected(Format::key_error(entry, invalid_type(Format::describe_key(entry), "field identifier")));
}

template <class Record, class Value, class Entry>
Step read_entries(Record& record, const Value& value, const std::vector<Entry>& entries,
                  const RecordShape<Record, Value>& shape) {
  using Format = RecordFormat<Value>;
  if (shape.fields.size() > kMaxFields) invariant_failure("a record shape has more fields than the reader tracks");
  std::bitset<kMaxFields> seen;
  for (const Entry& entry : entries) {
    auto index = field_of(record, entry, shape);
    if (!index) return std::unexpected(std::move(index.error()));
    if (!*index) continue;
    const auto& f = shape.fields[**index];
    if (seen.test(**index)) return std::unexpected(Format::duplicate_error(value, entry, duplicate_field(f.key)));
    seen.set(**index);
    if (auto step = f.read(record, Format::value(entry)); !step) {
      return std::unexpected(Format::within_entry(std::move(step.error()), entry));
    }
  }
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    if (shape.fields[i].presence == Presence::Required && !seen.test(i)) {
      return std::unexpected(Format::error_at(value, missing_field(shape.fields[i].key)));
    }
  }
  return {};
}

}  // namespace record_detail

// Reads `value` into `record`, field by field; on failure `record` holds the fields read
// before the problem.
template <class Record, class Value>
Step read_record_into(Record& record, const Value& value, const RecordShape<Record, Value>& shape) {
  using Format = RecordFormat<Value>;
  if (shape.positional) {
    if (const auto* items = Format::items(value)) return record_detail::read_items(record, value, *items, shape);
  }
  if (const auto* entries = Format::entries(value)) return record_detail::read_entries(record, value, *entries, shape);
  return std::unexpected(Format::error_at(value, invalid_type(Format::describe(value), shape.expected)));
}

template <class Record, class Value>
Read<Record> read_record(const Value& value, const RecordShape<Record, Value>& shape) {
  Record record{};
  if (auto step = read_record_into(record, value, shape); !step) return std::unexpected(std::move(step.error()));
  return record;
}

// A sequence whose every element `read_element` (value -> Read<T>) reads; anything else is
// refused as expecting "a sequence".
template <class Value, class ReadElement>
auto read_sequence(const Value& value, ReadElement&& read_element)
    -> Read<std::vector<typename std::invoke_result_t<ReadElement&, const Value&>::value_type>> {
  using Format = RecordFormat<Value>;
  using Element = typename std::invoke_result_t<ReadElement&, const Value&>::value_type;
  const auto* items = Format::items(value);
  if (items == nullptr)
    return std::unexpected(Format::error_at(value, invalid_type(Format::describe(value), "a sequence")));
  std::vector<Element> out;
  out.reserve(items->size());
  for (std::size_t i = 0; i < items->size(); ++i) {
    auto element = read_element((*items)[i]);
    if (!element) return std::unexpected(Format::within_index(std::move(element.error()), i));
    out.push_back(std::move(*element));
  }
  return out;
}

// A mapping from texts to what `read_entry` (value -> Read<T>) reads, a later entry replacing
// an earlier one of the same key; anything else is refused as expecting `expected`.
template <class Value, class ReadEntry>
auto read_text_map(const Value& value, ReadEntry&& read_entry, std::string_view expected = "a map")
    -> Read<std::map<std::string, typename std::invoke_result_t<ReadEntry&, const Value&>::value_type>> {
  using Format = RecordFormat<Value>;
  using Element = typename std::invoke_result_t<ReadEntry&, const Value&>::value_type;
  const auto* entries = Format::entries(value);
  if (entries == nullptr)
    return std::unexpected(Format::error_at(value, invalid_type(Format::describe(value), expected)));
  std::map<std::string, Element> out;
  for (const auto& entry : *entries) {
    const FieldKey key = Format::key(entry);
    if (key.kind != FieldKey::Kind::Name) {
      return std::unexpected(Format::key_error(entry, invalid_type(Format::describe_key(entry), "a string")));
    }
    auto read = read_entry(Format::value(entry));
    if (!read) return std::unexpected(Format::within_entry(std::move(read.error()), entry));
    out.insert_or_assign(std::string(key.name), std::move(*read));
  }
  return out;
}

}  // namespace platform::reader

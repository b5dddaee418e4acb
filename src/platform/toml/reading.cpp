// The typed readers over TOML values and the TOML flavour of the reader messages.
#include "platform/toml/reading.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "platform/invariant.hpp"
#include "platform/reader/key_path.hpp"
#include "platform/reader/messages.hpp"
#include "platform/toml/record.hpp"

namespace platform::toml {

namespace {

// Gives the first match, so a name listed twice is always reported at its earlier index.
std::optional<std::size_t> index_of(std::span<const std::string_view> names, std::string_view name) {
  const auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return std::nullopt;
  return static_cast<std::size_t>(it - names.begin());
}

}  // namespace

std::string describe_toml_value(const TomlValue& value) {
  switch (value.kind()) {
    case TomlKind::String: return reader::describe_string(*value.as_string());
    case TomlKind::Integer: return reader::describe_integer(*value.as_integer());
    case TomlKind::Float: return reader::describe_float(*value.as_float());
    case TomlKind::Boolean: return reader::describe_bool(*value.as_bool());
    case TomlKind::Array: return reader::describe_sequence();
    // A date-time is told as a map here, while toml_kind_name gives it a word of its own.
    case TomlKind::DateTime:
    case TomlKind::Table: return reader::describe_map();
  }
  // The switch has no default, so a compiler can warn when a new kind is left out; only a value
  // outside the enumeration gets here.
  invariant_failure("TOML value of no kind");
}

std::string_view toml_kind_name(TomlKind kind) {
  switch (kind) {
    case TomlKind::String: return "string";
    case TomlKind::Integer: return "integer";
    case TomlKind::Float: return "float";
    case TomlKind::Boolean: return "boolean";
    case TomlKind::DateTime: return "datetime";
    case TomlKind::Array: return "array";
    case TomlKind::Table: return "table";
  }
  invariant_failure("TOML kind out of range");
}

// The key path starts out empty; callers that know the enclosing key or index add it as the error
// travels outwards.
ReadError toml_error_at(const TomlValue& value, std::string message) {
  return ReadError{std::move(message), "", value.position()};
}

ReadError toml_invalid_type(const TomlValue& value, std::string_view expected) {
  return toml_error_at(value, reader::invalid_type(describe_toml_value(value), expected));
}

TomlRead<std::string> read_toml_string(const TomlValue& value) {
  if (const auto* text = value.as_string()) return *text;
  return std::unexpected(toml_invalid_type(value, "a string"));
}

TomlRead<bool> read_toml_bool(const TomlValue& value) {
  if (const auto* flag = value.as_bool()) return *flag;
  return std::unexpected(toml_invalid_type(value, "a boolean"));
}

// `expected` only shapes the message: no narrower range is checked, so a caller that wants one has
// to check the number itself.
TomlRead<std::int64_t> read_toml_integer(const TomlValue& value, std::string_view expected) {
  if (const auto* number = value.as_integer()) return *number;
  return std::unexpected(toml_invalid_type(value, expected));
}

TomlRead<std::uint64_t> read_toml_unsigned(const TomlValue& value, std::string_view expected) {
  const auto* number = value.as_integer();
  if (number == nullptr) return std::unexpected(toml_invalid_type(value, expected));
  // A negative number has the right type but not the right value, hence a different message from
  // the one for a non-integer. Without this check the cast below would turn -1 into
  // 18446744073709551615.
  if (*number < 0) {
    return std::unexpected(toml_error_at(value, reader::invalid_value(reader::describe_integer(*number), expected)));
  }
  return static_cast<std::uint64_t>(*number);
}

TomlRead<std::vector<std::string>> read_toml_string_list(const TomlValue& value) {
  // Each element goes through read_toml_string, so a wrong element is reported at its own position
  // and not at the array's.
  return reader::read_sequence(value, read_toml_string);
}

// The reference points into `value`, so it must not be used after `value` is gone or changed.
TomlRead<std::reference_wrapper<const TomlArray>> expect_toml_array(const TomlValue& value, std::string_view expected) {
  if (const auto* array = value.as_array()) return std::cref(*array);
  return std::unexpected(toml_invalid_type(value, expected));
}

TomlRead<std::reference_wrapper<const TomlTable>> expect_toml_table(const TomlValue& value, std::string_view expected) {
  if (const auto* table = value.as_table()) return std::cref(*table);
  return std::unexpected(toml_invalid_type(value, expected));
}

// With names "off" and "warn", both the string "warn" and the table { warn = {} } give 1. The
// table { warn = 3 } is refused with "expected table, found integer", and { off = {}, warn = {} }
// for having two entries.
TomlRead<std::size_t> read_toml_name(const TomlValue& value, std::span<const std::string_view> names) {
  // Shared by both spellings: `where` supplies just the position, and its empty message is
  // replaced when the name is unknown.
  const auto name_at = [&](std::string_view name, const ReadError& where) -> TomlRead<std::size_t> {
    if (const auto found = index_of(names, name)) return *found;
    ReadError error = where;
    error.message = reader::unknown_variant(name, names);
    return std::unexpected(std::move(error));
  };
  if (const auto* text = value.as_string()) return name_at(*text, toml_error_at(value, ""));
  const auto* table = value.as_table();
  if (table == nullptr) return std::unexpected(toml_error_at(value, reader::wanted_string_or_table()));
  // Also rules out the empty table, on which front() below would be undefined.
  if (table->entries.size() != 1) {
    return std::unexpected(toml_error_at(value, reader::wanted_one_element(table->entries.size())));
  }
  const TomlEntry& entry = table->entries.front();
  // An unknown name is placed at the key itself and gets no key path, since the key is what is
  // wrong. It is checked before the content, so with both wrong the name is the one reported.
  const auto found = name_at(entry.key, ReadError{"", "", entry.key_position});
  if (!found) return found;
  const TomlValue& content = entry.value;
  // Here the name is known and its content is wrong, so the error sits at the content and its path
  // names the key.
  const auto refuse = [&](std::string message) {
    return std::unexpected(reader::within_key(toml_error_at(content, std::move(message)), entry.key));
  };
  // The content carries no data of its own, so anything inside it is refused rather than silently
  // ignored.
  if (const auto* inner = content.as_table()) {
    if (!inner->entries.empty()) return refuse(reader::expected_empty_table());
  } else if (const auto* inner_array = content.as_array()) {
    if (!inner_array->empty()) return refuse(reader::expected_empty_array());
  } else {
    return refuse(reader::expected_table_found(toml_kind_name(content.kind())));
  }
  // Still the index found for the key; the content checks could only refuse, not change it.
  return found;
}

}  // namespace platform::toml

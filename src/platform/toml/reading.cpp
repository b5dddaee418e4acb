// The typed readers over TOML values and the TOML flavour of the reader messages.
#include "platform/toml/reading.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "platform/invariant.hpp"
#include "platform/reader_messages.hpp"

namespace platform::toml {

namespace {

std::optional<std::size_t> index_of(std::span<const std::string_view> names, std::string_view name) {
  const auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return std::nullopt;
  return static_cast<std::size_t>(it - names.begin());
}

// Puts `head` ("key" or "[0]") in front of a key path.
std::string joined_path(std::string head, const std::string& rest) {
  if (rest.empty()) return head;
  if (rest.front() == '[') return head + rest;
  return head + "." + rest;
}

}  // namespace

std::string describe_toml_value(const TomlValue& value) {
  switch (value.kind()) {
    case TomlKind::String: return reader::describe_string(*value.as_string());
    case TomlKind::Integer: return reader::describe_integer(*value.as_integer());
    case TomlKind::Float: return reader::describe_float(*value.as_float());
    case TomlKind::Boolean: return reader::describe_bool(*value.as_bool());
    case TomlKind::Array: return reader::describe_sequence();
    case TomlKind::DateTime:
    case TomlKind::Table: return reader::describe_map();
  }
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

ReadError toml_error_at(const TomlValue& value, std::string message) {
  return ReadError{std::move(message), "", value.position()};
}

ReadError toml_invalid_type(const TomlValue& value, std::string_view expected) {
  return toml_error_at(value, reader::invalid_type(describe_toml_value(value), expected));
}

ReadError toml_unknown_field(const TomlEntry& entry, std::span<const std::string_view> fields) {
  return ReadError{reader::unknown_field(entry.key, fields), "",
                   entry.key_position ? entry.key_position : entry.value.position()};
}

ReadError within_toml_key(ReadError error, std::string_view key) {
  error.path = joined_path(std::string(key), error.path);
  return error;
}

ReadError within_toml_index(ReadError error, std::size_t index) {
  error.path = joined_path(fmt::format("[{}]", index), error.path);
  return error;
}

TomlRead<std::string> read_toml_string(const TomlValue& value) {
  if (const auto* text = value.as_string()) return *text;
  return std::unexpected(toml_invalid_type(value, "a string"));
}

TomlRead<bool> read_toml_bool(const TomlValue& value) {
  if (const auto* flag = value.as_bool()) return *flag;
  return std::unexpected(toml_invalid_type(value, "a boolean"));
}

TomlRead<std::int64_t> read_toml_integer(const TomlValue& value, std::string_view expected) {
  if (const auto* number = value.as_integer()) return *number;
  return std::unexpected(toml_invalid_type(value, expected));
}

TomlRead<std::uint64_t> read_toml_unsigned(const TomlValue& value, std::string_view expected) {
  const auto* number = value.as_integer();
  if (number == nullptr) return std::unexpected(toml_invalid_type(value, expected));
  if (*number < 0) {
    return std::unexpected(toml_error_at(value, reader::invalid_value(reader::describe_integer(*number), expected)));
  }
  return static_cast<std::uint64_t>(*number);
}

TomlRead<std::vector<std::string>> read_toml_string_list(const TomlValue& value) {
  const auto array = expect_toml_array(value);
  if (!array) return std::unexpected(array.error());
  std::vector<std::string> out;
  out.reserve(array->get().size());
  for (std::size_t i = 0; i < array->get().size(); ++i) {
    auto text = read_toml_string(array->get()[i]);
    if (!text) return std::unexpected(within_toml_index(std::move(text.error()), i));
    out.push_back(std::move(*text));
  }
  return out;
}

TomlRead<std::reference_wrapper<const TomlArray>> expect_toml_array(const TomlValue& value,
                                                                     std::string_view expected) {
  if (const auto* array = value.as_array()) return std::cref(*array);
  return std::unexpected(toml_invalid_type(value, expected));
}

TomlRead<std::reference_wrapper<const TomlTable>> expect_toml_table(const TomlValue& value,
                                                                     std::string_view expected) {
  if (const auto* table = value.as_table()) return std::cref(*table);
  return std::unexpected(toml_invalid_type(value, expected));
}

TomlRead<std::size_t> read_toml_name(const TomlValue& value, std::span<const std::string_view> names) {
  const auto name_at = [&](std::string_view name, const ReadError& where) -> TomlRead<std::size_t> {
    if (const auto found = index_of(names, name)) return *found;
    ReadError error = where;
    error.message = reader::unknown_variant(name, names);
    return std::unexpected(std::move(error));
  };
  if (const auto* text = value.as_string()) return name_at(*text, toml_error_at(value, ""));
  const auto* table = value.as_table();
  if (table == nullptr) return std::unexpected(toml_error_at(value, reader::wanted_string_or_table()));
  if (table->entries.size() != 1) {
    return std::unexpected(toml_error_at(value, reader::wanted_one_element(table->entries.size())));
  }
  const TomlEntry& entry = table->entries.front();
  const auto found = name_at(entry.key, ReadError{"", "", entry.key_position});
  if (!found) return found;
  const TomlValue& content = entry.value;
  const auto refuse = [&](std::string message) {
    return std::unexpected(within_toml_key(toml_error_at(content, std::move(message)), entry.key));
  };
  if (const auto* inner = content.as_table()) {
    if (!inner->entries.empty()) return refuse(reader::expected_empty_table());
  } else if (const auto* inner_array = content.as_array()) {
    if (!inner_array->empty()) return refuse(reader::expected_empty_array());
  } else {
    return refuse(reader::expected_table_found(toml_kind_name(content.kind())));
  }
  return found;
}

TomlRead<TomlFieldsGiven> read_toml_fields(const TomlValue& record, std::string_view expected_record,
                                           std::span<const std::string_view> fields, const TomlFieldReader& read_field) {
  const auto table = expect_toml_table(record, expected_record);
  if (!table) return std::unexpected(table.error());
  TomlFieldsGiven given(fields.size(), false);
  for (const TomlEntry& entry : table->get().entries) {
    const auto field = index_of(fields, entry.key);
    if (!field) return std::unexpected(toml_unknown_field(entry, fields));
    if (auto read = read_field(*field, entry.value); !read) {
      return std::unexpected(within_toml_key(std::move(read.error()), entry.key));
    }
    given[*field] = true;
  }
  return given;
}

std::expected<void, ReadError> require_toml_fields(const TomlValue& record, const TomlFieldsGiven& given,
                                                   std::span<const std::string_view> fields,
                                                   std::span<const std::string_view> required) {
  for (std::string_view name : required) {
    const auto field = index_of(fields, name);
    if (!field || *field >= given.size()) invariant_failure("required TOML field missing from the field list");
    if (!given[*field]) return std::unexpected(toml_error_at(record, reader::missing_field(name)));
  }
  return {};
}

TomlRead<std::size_t> read_toml_positional(const TomlValue& array_value, const TomlPositionalShape& shape,
                                           const TomlFieldReader& read_field) {
  const auto array = expect_toml_array(array_value);
  if (!array) return std::unexpected(array.error());
  const TomlArray& items = array->get();
  const std::size_t given = std::min(items.size(), shape.fields);
  for (std::size_t i = 0; i < given; ++i) {
    if (auto read = read_field(i, items[i]); !read) return std::unexpected(within_toml_index(std::move(read.error()), i));
  }
  if (items.size() < shape.required) {
    return std::unexpected(toml_error_at(array_value, reader::invalid_length(items.size(), shape.expected)));
  }
  if (items.size() > shape.fields && shape.too_long_expected) {
    return std::unexpected(toml_error_at(array_value, reader::invalid_length(items.size(), *shape.too_long_expected)));
  }
  return given;
}

}  // namespace platform::toml

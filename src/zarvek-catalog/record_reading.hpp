// Small pieces shared by the catalog's record readers: keeping a field's value once it has
// been read, lists of one kind of item, records written as tables or as positional arrays,
// and the integer type names that the readers' messages use.
#pragma once

#include <expected>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/read_error.hpp"
#include "platform/toml/reading.hpp"

namespace zarvek_catalog {

// The short names of the integer types that messages name after "expected".
inline constexpr std::string_view kSignedIntegerName = "i64";
inline constexpr std::string_view kUnsignedIntegerName = "usize";

using FieldRead = std::expected<void, platform::ReadError>;

// Keeps a successfully read value in `target`, or passes the failure on.
template <class T, class U>
FieldRead store(T& target, platform::toml::TomlRead<U> read) {
  if (!read) return std::unexpected(std::move(read.error()));
  target = std::move(*read);
  return {};
}

// An array whose every element `read_item` reads; the array expects "a sequence".
template <class T, class ReadItem>
platform::toml::TomlRead<std::vector<T>> read_list(const platform::toml::TomlValue& value, ReadItem read_item) {
  const auto array = platform::toml::expect_toml_array(value);
  if (!array) return std::unexpected(array.error());
  std::vector<T> items;
  for (std::size_t i = 0; i < array->get().size(); ++i) {
    platform::toml::TomlRead<T> item = read_item(array->get()[i]);
    if (!item) return std::unexpected(platform::toml::within_toml_index(std::move(item.error()), i));
    items.push_back(std::move(*item));
  }
  return items;
}

// How a record that stands as a value is read.
struct RecordShape {
  std::string_view expected_record;  // "struct OptionSpec"
  std::span<const std::string_view> fields;
  std::span<const std::string_view> required;  // checked in this order after a table
  platform::toml::TomlPositionalShape positional;
};

// Reads a record written as a table of its fields, or as an array of their values by
// position; any other value is refused naming `expected_record`.
FieldRead read_record(const platform::toml::TomlValue& value, const RecordShape& shape,
                      const platform::toml::TomlFieldReader& read_field);

}  // namespace zarvek_catalog

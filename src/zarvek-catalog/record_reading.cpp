// Records written as tables or positional arrays.
#include "zarvek-catalog/record_reading.hpp"

namespace zarvek_catalog {

// Reads a record in either of its two spellings. An array is read by position and is finished
// there; any other value goes to the table reader, and the fields it reports as given are then
// held against the required ones.
FieldRead read_record(const platform::toml::TomlValue& value, const RecordShape& shape,
                      const platform::toml::TomlFieldReader& read_field) {
  if (value.kind() == platform::toml::TomlKind::Array) {
    const auto read = platform::toml::read_toml_positional(value, shape.positional, read_field);
    if (!read) return std::unexpected(read.error());
    return {};
  }
  const auto given = platform::toml::read_toml_fields(value, shape.expected_record, shape.fields, read_field);
  if (!given) return std::unexpected(given.error());
  return platform::toml::require_toml_fields(value, *given, shape.fields, shape.required);
}

}  // namespace zarvek_catalog

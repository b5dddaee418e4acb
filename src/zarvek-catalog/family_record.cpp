// Reading family.toml.
#include "zarvek-catalog/family_record.hpp"

#include <utility>

#include "platform/toml/parse.hpp"
#include "platform/toml/record.hpp"

namespace zarvek_catalog {

namespace {

using platform::reader::field;
using platform::reader::Presence;
using platform::toml::read_toml_string;

// Reads a family.toml in two steps: the text is parsed as TOML, then the root value is mapped onto
// the record through a table of fields. An error of either step is handed on unchanged. The form
// of the code is checked afterwards by the catalog loader, not here.
const platform::reader::RecordShape<FamilyRecord, platform::toml::TomlValue>& family_shape() {
  static const platform::reader::RecordShape<FamilyRecord, platform::toml::TomlValue> shape{
      "a map",
      {{"code", field(&FamilyRecord::code, read_toml_string), Presence::Required},
       {"description", field(&FamilyRecord::description, read_toml_string), Presence::Required},
       {"extends", field(&FamilyRecord::extends, read_toml_string)}}};
  return shape;
}

}  // namespace

std::expected<FamilyRecord, platform::ReadError> read_family_toml(std::string_view text) {
  const auto root = platform::toml::parse_toml(text);
  if (!root) return std::unexpected(root.error());
  return platform::reader::read_record(*root, family_shape());
}

}  // namespace zarvek_catalog

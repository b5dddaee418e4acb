// Reading family.toml.
#include "zarvek-catalog/family_record.hpp"

#include <array>

#include "platform/toml/parse.hpp"
#include "zarvek-catalog/record_reading.hpp"

namespace zarvek_catalog {

namespace {

constexpr std::array<std::string_view, 3> kFields{"code", "description", "extends"};
constexpr std::array<std::string_view, 2> kRequired{"code", "description"};

}  // namespace

std::expected<FamilyRecord, std::string> read_family_toml(std::string_view text) {
  const auto root = platform::toml::parse_toml(text);
  if (!root) return std::unexpected(root.error().message);
  FamilyRecord record;
  const auto given = platform::toml::read_toml_fields(
      *root, "a map", kFields, [&](std::size_t field, const platform::toml::TomlValue& value) -> FieldRead {
        switch (field) {
          case 0: return store(record.code, platform::toml::read_toml_string(value));
          case 1: return store(record.description, platform::toml::read_toml_string(value));
          default: return store(record.extends, platform::toml::read_toml_string(value));
        }
      });
  if (!given) return std::unexpected(given.error().message);
  if (auto required = platform::toml::require_toml_fields(*root, *given, kFields, kRequired); !required) {
    return std::unexpected(required.error().message);
  }
  return record;
}

}  // namespace zarvek_catalog

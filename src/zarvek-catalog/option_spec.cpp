// Reading the `[options]` table of a rule.toml.
#include "zarvek-catalog/option_spec.hpp"

#include <array>
#include <utility>

#include "zarvek-catalog/record_reading.hpp"

namespace zarvek_catalog {

namespace {

using platform::toml::TomlRead;
using platform::toml::TomlValue;

constexpr std::array<std::string_view, 3> kFields{"type", "default", "min"};
constexpr std::array<std::string_view, 2> kRequired{"type", "default"};

TomlRead<OptionSpec> read_option_spec(const TomlValue& value) {
  OptionSpec spec;
  const auto read_field = [&](std::size_t field, const TomlValue& item) -> FieldRead {
    switch (field) {
      case 0: return store(spec.type, read_value_name<OptionType>(item));
      case 1: spec.default_value = item; return {};
      default: return store(spec.min, platform::toml::read_toml_integer(item, kSignedIntegerName));
    }
  };
  const RecordShape shape{"struct OptionSpec", kFields, kRequired, {3, 3, "struct OptionSpec with 3 elements", std::nullopt}};
  if (auto read = read_record(value, shape, read_field); !read) return std::unexpected(read.error());
  return spec;
}

}  // namespace

TomlRead<OptionSpecs> read_option_specs(const TomlValue& value) {
  const auto table = platform::toml::expect_toml_table(value, "a map");
  if (!table) return std::unexpected(table.error());
  OptionSpecs specs;
  for (const auto& entry : table->get().entries) {
    auto spec = read_option_spec(entry.value);
    if (!spec) return std::unexpected(platform::toml::within_toml_key(std::move(spec.error()), entry.key));
    specs.insert_or_assign(entry.key, std::move(*spec));
  }
  return specs;
}

}  // namespace zarvek_catalog

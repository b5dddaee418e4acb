// Reading the `[options]` table of a rule.toml.
#include "zarvek-catalog/option_spec.hpp"

#include <utility>

#include "platform/toml/record.hpp"

namespace zarvek_catalog {

namespace {

using platform::reader::field;
using platform::reader::Presence;
using platform::toml::TomlRead;
using platform::toml::TomlValue;

// Supplies the type name, which gives the function the single-parameter form that `field` is used
// with below.
TomlRead<std::int64_t> read_min(const TomlValue& value) {
  return platform::toml::read_toml_integer(value, platform::reader::kSignedIntegerName);
}

// The default is kept as written, whatever its kind.
TomlRead<TomlValue> read_default(const TomlValue& value) { return value; }

// An array gives type, default and min in this order. An option without `min` keeps an empty
// optional, which differs from a least value of 0.
const platform::reader::RecordShape<OptionSpec, TomlValue>& option_spec_shape() {
  static const platform::reader::RecordShape<OptionSpec, TomlValue> shape{
      .expected = "struct OptionSpec",
      .fields = {{"type", field(&OptionSpec::type, read_value_name<OptionType>), Presence::Required},
                 {"default", field(&OptionSpec::default_value, read_default), Presence::Required},
                 {"min", field(&OptionSpec::min, read_min)}},
      .positional = platform::reader::Positional{3, "struct OptionSpec with 3 elements", std::nullopt},
  };
  return shape;
}

TomlRead<OptionSpec> read_option_spec(const TomlValue& value) {
  return platform::reader::read_record(value, option_spec_shape());
}

}  // namespace

// Hands `read_option_spec` to the map reader, which turns `limit = { ... }` into the entry "limit"
// with the record read from that table or array. A problem in one entry leaves the caller with an
// error and no options.
TomlRead<OptionSpecs> read_option_specs(const TomlValue& value) {
  return platform::reader::read_text_map(value, read_option_spec);
}

}  // namespace zarvek_catalog

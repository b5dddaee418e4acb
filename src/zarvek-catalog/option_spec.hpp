// Rule options: the `[options]` table of a rule.toml, each entry declaring the kind of value
// an option takes, its default and, for integers, its least value.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/toml/reading.hpp"
#include "platform/toml/value.hpp"
#include "zarvek-catalog/value_sets.hpp"

namespace zarvek_catalog {

struct OptionSpec {
  OptionType type = OptionType::Int;
  // Kept exactly as written, with its TOML kind: the catalog does not compare it with `type`.
  platform::toml::TomlValue default_value = platform::toml::TomlValue(std::int64_t{0});
  std::optional<std::int64_t> min;
};

// Options by name; std::string orders its keys byte by byte.
using OptionSpecs = std::map<std::string, OptionSpec>;

// Reads the value of `options`: a table whose entries are option tables (or arrays of type,
// default and min). The first problem ends the reading.
platform::toml::TomlRead<OptionSpecs> read_option_specs(const platform::toml::TomlValue& value);

}  // namespace zarvek_catalog

// Reading a rule.toml into a Rule.
#include "zarvek-catalog/rule.hpp"

#include <utility>

#include "platform/toml/parse.hpp"
#include "platform/toml/record.hpp"

namespace zarvek_catalog {

namespace {

using platform::reader::field;
using platform::reader::Presence;
using platform::toml::read_toml_bool;
using platform::toml::read_toml_string;
using platform::toml::read_toml_string_list;
using platform::toml::TomlValue;

// Turns the text of a rule.toml into a Rule by way of a table of keys. read_rule_toml parses the
// text into a TOML value, and the record reader then fills the members as rule_shape directs, each
// entry tying a key to a member and to the function that reads its value. The members that the
// loader sets have no entry here. What depends on the kind of rule is left to check_rule.
platform::toml::TomlRead<std::vector<Implementation>> read_implementations(const TomlValue& value) {
  return platform::reader::read_sequence(value, read_implementation);
}

platform::toml::TomlRead<std::vector<RunOn>> read_run_on(const TomlValue& value) {
  return platform::reader::read_sequence(value, read_value_name<RunOn>);
}

// The table is built once, on the first call, and the reference stays valid until the program
// ends. A new key needs both a member in Rule and an entry here. `scope`, `needs` and `run-on` are
// not marked Required, because only deterministic rules must have them, which check_rule_kind
// tests later.
const platform::reader::RecordShape<Rule, TomlValue>& rule_shape() {
  static const platform::reader::RecordShape<Rule, TomlValue> shape{
      "struct Rule",
      {
          {"id", field(&Rule::id, read_toml_string), Presence::Required},
          {"code", field(&Rule::code, read_toml_string), Presence::Required},
          {"standard", field(&Rule::standard, read_toml_string)},
          {"summary", field(&Rule::summary, read_toml_string), Presence::Required},
          {"status", field(&Rule::status, read_value_name<Status>), Presence::Required},
          {"aliases", field(&Rule::aliases, read_toml_string_list)},
          {"replaces", field(&Rule::replaces, read_toml_string)},
          {"tags", field(&Rule::tags, read_toml_string_list)},
          {"files", field(&Rule::files, read_toml_string_list)},
          {"ignores", field(&Rule::ignores, read_toml_string_list)},
          {"prefilter", field(&Rule::prefilter, read_toml_string)},
          {"scope", field(&Rule::scope, read_value_name<Scope>)},
          {"needs", field(&Rule::needs, read_value_name<Needs>)},
          {"run-on", field(&Rule::run_on, read_run_on)},
          {"default-enabled", field(&Rule::default_enabled, read_toml_bool), Presence::Required},
          {"default-severity", field(&Rule::default_severity, read_value_name<DefaultSeverity>), Presence::Required},
          {"dependencies", field(&Rule::dependencies, read_toml_string_list)},
          {"options", field(&Rule::options, read_option_specs)},
          {"implementations", field(&Rule::implementations, read_implementations)},
      }};
  return shape;
}

}  // namespace

std::expected<Rule, platform::ReadError> read_rule_toml(std::string_view text) {
  const auto root = platform::toml::parse_toml(text);
  // A syntax error ends the reading here, so problems with keys or values are reported only for
  // text that parses.
  if (!root) return std::unexpected(root.error());
  return platform::reader::read_record(*root, rule_shape());
}

}  // namespace zarvek_catalog

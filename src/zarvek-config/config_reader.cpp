// The readers of the configuration records over the positioned TOML tree.
#include "zarvek-config/config_reader.hpp"

#include <map>
#include <string>
#include <vector>

#include "platform/reader/messages.hpp"
#include "platform/toml/record.hpp"

namespace zarvek_config {

namespace {

using platform::ReadError;
using platform::reader::field;
using platform::reader::Presence;
using platform::reader::RecordShape;
using platform::reader::Step;
using platform::toml::TomlValue;

// The readers share this result type and take one value, so one can serve as the element reader of
// another, as read_severity does for read_text_map.
template <class T>
using Read = std::expected<T, ReadError>;

// The order must follow the enumerators of RuleConfigField, since key_of and
// rule_config_field_of_key convert between position and enumerator. Swapping two entries would
// attach the keys to the wrong fields. Option has no entry.
constexpr std::array<std::string_view, 4> kRuleConfigKeys{"severity", "enabled", "ignores", "extend-ignores"};

// The enumerator's value is used directly as an index without a bounds check, so each ConfigField
// needs its key at the same position of kConfigKeys.
constexpr std::string_view key_of(ConfigField field) { return kConfigKeys[static_cast<std::size_t>(field)]; }
// Option must not be passed, as it stands for no fixed key.
constexpr std::string_view key_of(RuleConfigField field) { return kRuleConfigKeys[static_cast<std::size_t>(field)]; }

Read<std::vector<std::string>> read_texts(const TomlValue& value) {
  return platform::toml::read_toml_string_list(value);
}

Read<Severity> read_severity(const TomlValue& value) {
  const auto name = platform::toml::read_toml_string(value);
  if (!name) return std::unexpected(name.error());
  const auto severity = severity_of_name(*name);
  // The name lookup knows nothing of the document, so its message is attached to the value here to
  // give the error a place.
  if (!severity) return std::unexpected(platform::toml::toml_error_at(value, severity.error().message));
  return *severity;
}

Read<std::map<std::string, Severity>> read_severities(const TomlValue& value) {
  // Only the values are judged, by read_severity; the keys are not compared with any list of rules
  // at this stage.
  return platform::reader::read_text_map(value, read_severity);
}

// Every key of a rule's table that is not one of its fixed fields is an option.
Step read_option(RuleConfig& rule, std::string_view key, const TomlValue& value) {
  // The value is copied whole, whatever its TOML type, so the option's type is not checked here. A
  // repeated key replaces the earlier value.
  rule.options.insert_or_assign(std::string(key), value);
  return {};
}

const RecordShape<RuleConfig, TomlValue>& rule_config_shape() {
  // Since read_option takes the remaining keys, a misspelled fixed key such as "severty" is not
  // refused here but stored as an option. The shape is a function-local static, built on the first
  // call and shared by later ones, so the returned reference stays valid.
  static const RecordShape<RuleConfig, TomlValue> shape{
      .expected = "struct RuleConfig",
      .fields = {{key_of(RuleConfigField::Severity), field(&RuleConfig::severity, read_severity)},
                 {key_of(RuleConfigField::Enabled), field(&RuleConfig::enabled, platform::toml::read_toml_bool)},
                 {key_of(RuleConfigField::Ignores), field(&RuleConfig::ignores, read_texts)},
                 {key_of(RuleConfigField::ExtendIgnores), field(&RuleConfig::extend_ignores, read_texts)}},
      .other_keys = read_option,
  };
  return shape;
}

Read<RuleConfig> read_rule_config(const TomlValue& value) {
  return platform::reader::read_record(value, rule_config_shape());
}

const RecordShape<Override, TomlValue>& override_shape() {
  // An override without "files" is refused; "ignore" and "severity" may be left out, and the
  // record then keeps its own initial values for them.
  static const RecordShape<Override, TomlValue> shape{"struct Override",
                                                      {{"files", field(&Override::files, read_texts),
                                                        Presence::Required},
                                                       {"ignore", field(&Override::ignore, read_texts)},
                                                       {"severity", field(&Override::severity, read_severities)}}};
  return shape;
}

Read<Override> read_override(const TomlValue& value) { return platform::reader::read_record(value, override_shape()); }

Read<std::vector<Override>> read_overrides(const TomlValue& value) {
  return platform::reader::read_sequence(value, read_override);
}

const RecordShape<CatalogSource, TomlValue>& catalog_source_shape() {
  // The path is kept as the text written in the document; nothing here resolves it or checks that
  // it exists.
  static const RecordShape<CatalogSource, TomlValue> shape{
      "struct CatalogSource",
      {{"path", field(&CatalogSource::path, platform::toml::read_toml_string), Presence::Required}}};
  return shape;
}

Read<CatalogSource> read_catalog_source(const TomlValue& value) {
  return platform::reader::read_record(value, catalog_source_shape());
}

Read<std::map<std::string, std::vector<std::string>>> read_code_dirs(const TomlValue& value) {
  // Each key leads to a list, as in {a = ["x", "y"]}, so the element reader is the one for text
  // lists.
  return platform::reader::read_text_map(value, read_texts);
}
Read<std::map<std::string, CatalogSource>> read_catalogs(const TomlValue& value) {
  // Each catalog is a table of its own, as in {a = {path = "x"}}, read through
  // catalog_source_shape.
  return platform::reader::read_text_map(value, read_catalog_source);
}
Read<std::map<std::string, std::string>> read_replace(const TomlValue& value) {
  return platform::reader::read_text_map(value, platform::toml::read_toml_string);
}
Read<std::map<std::string, RuleConfig>> read_rules(const TomlValue& value) {
  // The keys name the rules and each value is a rule's table, where keys outside the fixed four
  // become options.
  return platform::reader::read_text_map(value, read_rule_config);
}

// A key given twice is refused: a document cannot hold one (the TOML parser refuses it), but
// a table built in memory can.
const RecordShape<Config, TomlValue>& config_shape() {
  using F = ConfigField;
  // A new ConfigField needs an entry here as well as its key in kConfigKeys: with the key alone,
  // config_field_of_key would recognise it but no member would receive its value. Unlike the two
  // shapes below, this one does not ask for unknown keys to be ignored.
  static const RecordShape<Config, TomlValue> shape{
      "struct Config",
      {
          {key_of(F::Select), field(&Config::select, read_texts)},
          {key_of(F::ExtendSelect), field(&Config::extend_select, read_texts)},
          {key_of(F::Ignore), field(&Config::ignore, read_texts)},
          {key_of(F::Preview), field(&Config::preview, platform::toml::read_toml_bool)},
          {key_of(F::Languages), field(&Config::languages, read_texts)},
          {key_of(F::ExtendExclude), field(&Config::extend_exclude, read_texts)},
          {key_of(F::ExtendInclude), field(&Config::extend_include, read_texts)},
          {key_of(F::CodeDirs), field(&Config::code_dirs, read_code_dirs)},
          {key_of(F::RuleDirs), field(&Config::rule_dirs, read_texts)},
          {key_of(F::External), field(&Config::external, read_texts)},
          {key_of(F::CompatNorvelIgnore), field(&Config::compat_norvel_ignore, platform::toml::read_toml_bool)},
          {key_of(F::Catalogs), field(&Config::catalogs, read_catalogs)},
          {key_of(F::Replace), field(&Config::replace, read_replace)},
          {key_of(F::Rules), field(&Config::rules, read_rules)},
          {key_of(F::Overrides), field(&Config::overrides, read_overrides)},
      }};
  return shape;
}

// Only `zarvek` is read; every other tool's table is skipped unread.
const RecordShape<Tool, TomlValue>& tool_shape() {
  // The field reader is read_config_document, so a [tool.zarvek] table follows the same rules as a
  // whole zarvek.toml.
  static const RecordShape<Tool, TomlValue> shape{
      .expected = "struct Tool",
      .fields = {{"zarvek", field(&Tool::zarvek, read_config_document)}},
      .unknown = platform::reader::UnknownKeys::Ignore,
  };
  return shape;
}

// Of pyproject.toml only `tool` is read.
const RecordShape<PyProject, TomlValue>& pyproject_shape() {
  // Ignoring unknown keys lets ordinary tables such as [project] and [build-system] stand beside
  // [tool] without an error.
  static const RecordShape<PyProject, TomlValue> shape{
      .expected = "a map",
      .fields = {{"tool", field(&PyProject::tool, read_tool)}},
      .unknown = platform::reader::UnknownKeys::Ignore,
  };
  return shape;
}

}  // namespace

std::expected<ConfigField, ReadError> config_field_of_key(std::string_view key) {
  for (std::size_t i = 0; i < kConfigKeys.size(); ++i) {
    // The match is exact, including case, and the position found is the enumerator's value: a
    // match at index 0 gives the enumerator with value 0.
    if (kConfigKeys[i] == key) return static_cast<ConfigField>(i);
  }
  // Only a bare key is at hand, so the error carries no position; the message is built from the
  // key and the known ones.
  return std::unexpected(ReadError{platform::reader::unknown_field(key, kConfigKeys), "", std::nullopt});
}

RuleConfigField rule_config_field_of_key(std::string_view key) {
  for (std::size_t i = 0; i < kRuleConfigKeys.size(); ++i) {
    if (kRuleConfigKeys[i] == key) return static_cast<RuleConfigField>(i);
  }
  // This lookup cannot fail, unlike config_field_of_key: "enabled" matches at index 1 and gives
  // the enumerator of value 1, while an unlisted name gives Option.
  return RuleConfigField::Option;
}

std::expected<Config, ReadError> read_config_document(const TomlValue& value) {
  return platform::reader::read_record(value, config_shape());
}

std::expected<Config, ReadError> read_config_table(const platform::toml::TomlTable& table) {
  // Wrapping the table in a value sends it through the same reader as a parsed document, so both
  // meet the same checks. The wrapper is a temporary, and the config is returned by value.
  return read_config_document(TomlValue(table));
}

std::expected<Tool, ReadError> read_tool(const TomlValue& value) {
  return platform::reader::read_record(value, tool_shape());
}

std::expected<PyProject, ReadError> read_pyproject(const TomlValue& value) {
  // Success does not mean that a configuration exists: `tool`, or `zarvek` within it, may be
  // absent, and the caller must test both before using them.
  return platform::reader::read_record(value, pyproject_shape());
}

}  // namespace zarvek_config

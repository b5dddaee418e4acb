// Writing the canonical text of the configuration records.
#include "zarvek-config/config_debug.hpp"

#include <fmt/format.h>

#include <string_view>
#include <utility>

#include "platform/debug_text.hpp"
#include "platform/invariant.hpp"
#include "platform/reader/messages.hpp"

namespace zarvek_config {

namespace {

using platform::toml::TomlDateTime;
using platform::toml::TomlKind;
using platform::toml::TomlValue;

using platform::debug_list;
using platform::debug_map;
using platform::debug_optional;
using platform::debug_record;

// Turns a configuration into one text by nesting small formatters, one for each kind of value. The
// generic list, map, optional and record helpers take such a formatter as an argument and apply it
// to what they hold, so the functions here mostly name fields and pick the formatter. Everything
// starts from `debug_config`; rule options go through `option_value`, which calls itself for
// arrays and tables. No state is kept between calls.
std::string text(std::string_view value) { return platform::debug_text(value); }
std::string flag(bool value) { return value ? "true" : "false"; }

// The switch has no default, and a value outside the enumeration ends in the invariant failure
// instead of an invented name.
std::string severity(Severity value) {
  switch (value) {
    case Severity::Error: return "Error";
    case Severity::Warning: return "Warning";
    case Severity::Info: return "Info";
    case Severity::Off: return "Off";
  }
  platform::invariant_failure("severity out of range");
}

std::string texts(const std::vector<std::string>& items) { return debug_list(items, text); }

// Date, time and offset are each optional, so a TOML value with only a time still lists all three
// fields. Numbers are not padded: March is "3", not "03".
std::string date_time(const TomlDateTime& value) {
  const auto date = [](const platform::toml::TomlDate& d) {
    return debug_record(
        "Date", {{"year", std::to_string(d.year)}, {"month", std::to_string(d.month)}, {"day", std::to_string(d.day)}});
  };
  const auto time = [](const platform::toml::TomlTime& t) {
    return debug_record("Time", {{"hour", std::to_string(t.hour)},
                                 {"minute", std::to_string(t.minute)},
                                 {"second", std::to_string(t.second)},
                                 {"nanosecond", std::to_string(t.nanosecond)}});
  };
  // The offset is a signed count of minutes, so +01:30 is written as 90. The lambda is needed
  // because `std::to_string` is overloaded and cannot be passed as a formatter by its name alone.
  const auto offset = [](std::int16_t minutes) { return std::to_string(minutes); };
  return debug_record("Datetime", {{"date", debug_optional(value.date, date)},
                                   {"time", debug_optional(value.time, time)},
                                   {"offset", debug_optional(value.offset_minutes, offset)}});
}

// An option value by its TOML kind. The recursion follows the value's nesting, which the TOML
// reader bounds before anything is parsed.
std::string option_value(const TomlValue& value) {
  // The kind decides which accessor holds a value, so each case dereferences its own without a
  // further check. The kind's name stays in the text, which keeps the integer 1, "Integer(1)",
  // apart from the string "1".
  switch (value.kind()) {
    case TomlKind::String: return "String(" + text(*value.as_string()) + ")";
    case TomlKind::Integer: return fmt::format("Integer({})", *value.as_integer());
    case TomlKind::Float: return "Float(" + platform::reader::float_text(*value.as_float()) + ")";
    case TomlKind::Boolean: return "Boolean(" + flag(*value.as_bool()) + ")";
    case TomlKind::DateTime: return "Datetime(" + date_time(*value.as_date_time()) + ")";
    case TomlKind::Array: return "Array(" + debug_list(*value.as_array(), option_value) + ")";
    case TomlKind::Table: {
      // The pairs refer to the table's keys and values instead of copying them, so they are valid
      // only while `value` lives. They keep the order of the table's entries.
      std::vector<std::pair<std::string_view, const TomlValue&>> entries;
      for (const auto& entry : value.as_table()->entries) entries.emplace_back(entry.key, entry.value);
      return "Table(" + debug_map(entries, option_value) + ")";
    }
  }
  platform::invariant_failure("TOML value of no kind");
}

// An optional field tells unset from set: `ignores` given as an empty list differs from `ignores`
// not given. `extend_ignores` has no such distinction, since its unset form is the empty list.
std::string rule_config(const RuleConfig& rule) {
  return debug_record("RuleConfig", {{"severity", debug_optional(rule.severity, severity)},
                                     {"enabled", debug_optional(rule.enabled, flag)},
                                     {"ignores", debug_optional(rule.ignores, texts)},
                                     {"extend_ignores", texts(rule.extend_ignores)},
                                     {"options", debug_map(rule.options, option_value)}});
}

std::string override_entry(const Override& entry) {
  return debug_record("Override", {{"files", texts(entry.files)},
                                   {"ignore", texts(entry.ignore)},
                                   {"severity", debug_map(entry.severity, severity)}});
}

std::string catalog_source(const CatalogSource& source) {
  return debug_record("CatalogSource", {{"path", text(source.path)}});
}

// Gives the nested map a formatter with a name, so that `debug_optional` can apply it when the
// folders are configured.
std::string code_dirs(const std::map<std::string, std::vector<std::string>>& dirs) { return debug_map(dirs, texts); }

}  // namespace

// The field names and their order are fixed by this list, not taken from the record. A field added
// to `Config` stays out of the text until it gets an entry here, and two configurations that
// differ only in that field would read the same.
std::string debug_config(const Config& config) {
  return debug_record("Config", {{"select", texts(config.select)},
                                 {"extend_select", texts(config.extend_select)},
                                 {"ignore", texts(config.ignore)},
                                 {"preview", flag(config.preview)},
                                 {"languages", texts(config.languages)},
                                 {"extend_exclude", texts(config.extend_exclude)},
                                 {"extend_include", texts(config.extend_include)},
                                 {"code_dirs", debug_optional(config.code_dirs, code_dirs)},
                                 {"rule_dirs", texts(config.rule_dirs)},
                                 {"external", texts(config.external)},
                                 {"compat_norvel_ignore", flag(config.compat_norvel_ignore)},
                                 {"catalogs", debug_map(config.catalogs, catalog_source)},
                                 {"replace", debug_map(config.replace, text)},
                                 {"rules", debug_map(config.rules, rule_config)},
                                 {"overrides", debug_list(config.overrides, override_entry)}});
}

}  // namespace zarvek_config

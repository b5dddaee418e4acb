// Reading a rule.toml into a Rule.
#include "zarvek-catalog/rule.hpp"

#include <array>
#include <utility>

#include "platform/toml/parse.hpp"
#include "zarvek-catalog/record_reading.hpp"

namespace zarvek_catalog {

namespace {

using platform::toml::TomlRead;
using platform::toml::TomlValue;
using platform::toml::read_toml_string;
using platform::toml::read_toml_string_list;

constexpr std::array<std::string_view, 19> kFields{
    "id",      "code",  "standard", "summary",         "status",           "aliases",      "replaces",
    "tags",    "files", "ignores",  "prefilter",       "scope",            "needs",        "run-on",
    "default-enabled",  "default-severity",            "dependencies",     "options",      "implementations",
};
constexpr std::array<std::string_view, 6> kRequired{"id",     "code",           "summary",
                                                    "status", "default-enabled", "default-severity"};

FieldRead read_field(Rule& rule, std::size_t field, const TomlValue& value) {
  switch (field) {
    case 0: return store(rule.id, read_toml_string(value));
    case 1: return store(rule.code, read_toml_string(value));
    case 2: return store(rule.standard, read_toml_string(value));
    case 3: return store(rule.summary, read_toml_string(value));
    case 4: return store(rule.status, read_value_name<Status>(value));
    case 5: return store(rule.aliases, read_toml_string_list(value));
    case 6: return store(rule.replaces, read_toml_string(value));
    case 7: return store(rule.tags, read_toml_string_list(value));
    case 8: return store(rule.files, read_toml_string_list(value));
    case 9: return store(rule.ignores, read_toml_string_list(value));
    case 10: return store(rule.prefilter, read_toml_string(value));
    case 11: return store(rule.scope, read_value_name<Scope>(value));
    case 12: return store(rule.needs, read_value_name<Needs>(value));
    case 13: return store(rule.run_on, read_list<RunOn>(value, read_value_name<RunOn>));
    case 14: return store(rule.default_enabled, platform::toml::read_toml_bool(value));
    case 15: return store(rule.default_severity, read_value_name<DefaultSeverity>(value));
    case 16: return store(rule.dependencies, read_toml_string_list(value));
    case 17: return store(rule.options, read_option_specs(value));
    default: return store(rule.implementations, read_list<Implementation>(value, read_implementation));
  }
}

}  // namespace

std::expected<Rule, std::string> read_rule_toml(std::string_view text) {
  const auto root = platform::toml::parse_toml(text);
  if (!root) return std::unexpected(root.error().message);
  Rule rule;
  const auto given = platform::toml::read_toml_fields(
      *root, "struct Rule", kFields, [&](std::size_t field, const TomlValue& value) { return read_field(rule, field, value); });
  if (!given) return std::unexpected(given.error().message);
  if (auto required = platform::toml::require_toml_fields(*root, *given, kFields, kRequired); !required) {
    return std::unexpected(required.error().message);
  }
  return rule;
}

}  // namespace zarvek_catalog

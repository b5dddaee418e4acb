// The readers of the configuration records over the positioned TOML tree.
#include "zarvek-config/config_reader.hpp"

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/reader_messages.hpp"
#include "platform/toml/reading.hpp"

namespace zarvek_config {

namespace {

using platform::ReadError;
using platform::toml::TomlArray;
using platform::toml::TomlEntry;
using platform::toml::TomlFieldReader;
using platform::toml::TomlFieldsGiven;
using platform::toml::TomlValue;

template <class T>
using Read = std::expected<T, ReadError>;
using Step = std::expected<void, ReadError>;

constexpr std::array<std::string_view, 4> kRuleConfigKeys{"severity", "enabled", "ignores", "extend-ignores"};
constexpr std::array<std::string_view, 3> kOverrideKeys{"files", "ignore", "severity"};
constexpr std::array<std::string_view, 1> kCatalogSourceKeys{"path"};

// Keeps a read value in `target`, or passes the failure on.
template <class T, class U>
Step store(T& target, Read<U> read) {
  if (!read) return std::unexpected(std::move(read.error()));
  target = std::move(*read);
  return {};
}

ReadError duplicate_field_at(const TomlValue& value, std::string_view key) {
  return platform::toml::toml_error_at(value, platform::reader::duplicate_field(key));
}

// The record walk of the TOML reader, refusing a field met twice. A document cannot hold a key
// twice (the TOML parser refuses it), but a table built in memory can.
Read<TomlFieldsGiven> read_fields_once(const TomlValue& record, std::string_view expected_record,
                                       std::span<const std::string_view> keys, const TomlFieldReader& read_field) {
  TomlFieldsGiven seen(keys.size(), false);
  return platform::toml::read_toml_fields(record, expected_record, keys,
                                          [&](std::size_t field, const TomlValue& value) -> Step {
                                            if (seen[field]) return std::unexpected(duplicate_field_at(value, keys[field]));
                                            seen[field] = true;
                                            return read_field(field, value);
                                          });
}

// A record whose fields all passed `read_fields_once`, checked for its required fields.
Step require_fields(const TomlValue& record, const Read<TomlFieldsGiven>& given, std::span<const std::string_view> keys,
                    std::span<const std::string_view> required) {
  if (!given) return std::unexpected(given.error());
  return platform::toml::require_toml_fields(record, *given, keys, required);
}

// A table keyed by text whose every value `read_value` reads; keys in byte order.
template <class T, class ReadValue>
Read<std::map<std::string, T>> read_text_map(const TomlValue& value, ReadValue read_value) {
  const auto table = platform::toml::expect_toml_table(value);
  if (!table) return std::unexpected(table.error());
  std::map<std::string, T> out;
  for (const TomlEntry& entry : table->get().entries) {
    auto item = read_value(entry.value);
    if (!item) return std::unexpected(platform::toml::within_toml_key(std::move(item.error()), entry.key));
    out.insert_or_assign(entry.key, std::move(*item));
  }
  return out;
}

Read<std::vector<std::string>> read_texts(const TomlValue& value) { return platform::toml::read_toml_string_list(value); }

Read<Severity> read_severity(const TomlValue& value) {
  const auto name = platform::toml::read_toml_string(value);
  if (!name) return std::unexpected(name.error());
  const auto severity = severity_of_name(*name);
  if (!severity) return std::unexpected(platform::toml::toml_error_at(value, severity.error().message));
  return *severity;
}

Read<RuleConfig> read_rule_config(const TomlValue& value) {
  const auto table = platform::toml::expect_toml_table(value, "struct RuleConfig");
  if (!table) return std::unexpected(table.error());
  RuleConfig out;
  std::array<bool, kRuleConfigKeys.size()> seen{};
  for (const TomlEntry& entry : table->get().entries) {
    const RuleConfigField field = rule_config_field_of_key(entry.key);
    if (field == RuleConfigField::Option) {
      out.options.insert_or_assign(entry.key, entry.value);
      continue;
    }
    const auto index = static_cast<std::size_t>(field);
    Step step;
    if (seen[index]) {
      step = std::unexpected(duplicate_field_at(entry.value, entry.key));
    } else {
      seen[index] = true;
      switch (field) {
        case RuleConfigField::Severity: step = store(out.severity, read_severity(entry.value)); break;
        case RuleConfigField::Enabled: step = store(out.enabled, platform::toml::read_toml_bool(entry.value)); break;
        case RuleConfigField::Ignores: step = store(out.ignores, read_texts(entry.value)); break;
        case RuleConfigField::ExtendIgnores: step = store(out.extend_ignores, read_texts(entry.value)); break;
        case RuleConfigField::Option: break;
      }
    }
    if (!step) return std::unexpected(platform::toml::within_toml_key(std::move(step.error()), entry.key));
  }
  return out;
}

Read<Override> read_override(const TomlValue& value) {
  Override out;
  const auto given = read_fields_once(value, "struct Override", kOverrideKeys,
                                      [&](std::size_t field, const TomlValue& item) -> Step {
                                        switch (field) {
                                          case 0: return store(out.files, read_texts(item));
                                          case 1: return store(out.ignore, read_texts(item));
                                          default: return store(out.severity, read_text_map<Severity>(item, read_severity));
                                        }
                                      });
  if (auto required = require_fields(value, given, kOverrideKeys, std::span(kOverrideKeys).first(1)); !required) {
    return std::unexpected(std::move(required.error()));
  }
  return out;
}

Read<std::vector<Override>> read_overrides(const TomlValue& value) {
  const auto array = platform::toml::expect_toml_array(value);
  if (!array) return std::unexpected(array.error());
  std::vector<Override> out;
  out.reserve(array->get().size());
  for (std::size_t i = 0; i < array->get().size(); ++i) {
    auto item = read_override(array->get()[i]);
    if (!item) return std::unexpected(platform::toml::within_toml_index(std::move(item.error()), i));
    out.push_back(std::move(*item));
  }
  return out;
}

Read<CatalogSource> read_catalog_source(const TomlValue& value) {
  CatalogSource out;
  const auto given = read_fields_once(value, "struct CatalogSource", kCatalogSourceKeys,
                                      [&](std::size_t, const TomlValue& item) -> Step {
                                        return store(out.path, platform::toml::read_toml_string(item));
                                      });
  if (auto required = require_fields(value, given, kCatalogSourceKeys, kCatalogSourceKeys); !required) {
    return std::unexpected(std::move(required.error()));
  }
  return out;
}

Step read_config_field(Config& config, ConfigField field, const TomlValue& value) {
  switch (field) {
    case ConfigField::Select: return store(config.select, read_texts(value));
    case ConfigField::ExtendSelect: return store(config.extend_select, read_texts(value));
    case ConfigField::Ignore: return store(config.ignore, read_texts(value));
    case ConfigField::Preview: return store(config.preview, platform::toml::read_toml_bool(value));
    case ConfigField::Languages: return store(config.languages, read_texts(value));
    case ConfigField::ExtendExclude: return store(config.extend_exclude, read_texts(value));
    case ConfigField::ExtendInclude: return store(config.extend_include, read_texts(value));
    case ConfigField::CodeDirs: return store(config.code_dirs, read_text_map<std::vector<std::string>>(value, read_texts));
    case ConfigField::RuleDirs: return store(config.rule_dirs, read_texts(value));
    case ConfigField::External: return store(config.external, read_texts(value));
    case ConfigField::CompatNorvelIgnore: return store(config.compat_norvel_ignore, platform::toml::read_toml_bool(value));
    case ConfigField::Catalogs: return store(config.catalogs, read_text_map<CatalogSource>(value, read_catalog_source));
    case ConfigField::Replace:
      return store(config.replace, read_text_map<std::string>(value, platform::toml::read_toml_string));
    case ConfigField::Rules: return store(config.rules, read_text_map<RuleConfig>(value, read_rule_config));
    case ConfigField::Overrides: return store(config.overrides, read_overrides(value));
  }
  return {};
}

}  // namespace

std::expected<ConfigField, ReadError> config_field_of_key(std::string_view key) {
  for (std::size_t i = 0; i < kConfigKeys.size(); ++i) {
    if (kConfigKeys[i] == key) return static_cast<ConfigField>(i);
  }
  return std::unexpected(ReadError{platform::reader::unknown_field(key, kConfigKeys), "", std::nullopt});
}

RuleConfigField rule_config_field_of_key(std::string_view key) {
  for (std::size_t i = 0; i < kRuleConfigKeys.size(); ++i) {
    if (kRuleConfigKeys[i] == key) return static_cast<RuleConfigField>(i);
  }
  return RuleConfigField::Option;
}

std::expected<Config, ReadError> read_config_document(const TomlValue& value) {
  Config config;
  // the record walk looks keys up in kConfigKeys, the same list config_field_of_key maps
  const auto given = read_fields_once(value, "struct Config", kConfigKeys,
                                      [&](std::size_t field, const TomlValue& item) -> Step {
                                        return read_config_field(config, static_cast<ConfigField>(field), item);
                                      });
  if (!given) return std::unexpected(given.error());
  return config;
}

std::expected<Config, ReadError> read_config_table(const platform::toml::TomlTable& table) {
  return read_config_document(TomlValue(table));
}

std::expected<const TomlValue*, ReadError> read_only_field(const TomlValue& value, std::string_view expected_record,
                                                           std::string_view key) {
  const auto table = platform::toml::expect_toml_table(value, expected_record);
  if (!table) return std::unexpected(table.error());
  const TomlValue* found = nullptr;
  for (const TomlEntry& entry : table->get().entries) {
    if (entry.key != key) continue;
    if (found != nullptr) {
      return std::unexpected(platform::toml::within_toml_key(duplicate_field_at(entry.value, key), key));
    }
    found = &entry.value;
  }
  return found;
}

std::expected<Tool, ReadError> read_tool(const TomlValue& value) {
  const auto zarvek = read_only_field(value, "struct Tool", "zarvek");
  if (!zarvek) return std::unexpected(zarvek.error());
  Tool tool;
  if (*zarvek != nullptr) {
    auto config = read_config_document(**zarvek);
    if (!config) return std::unexpected(platform::toml::within_toml_key(std::move(config.error()), "zarvek"));
    tool.zarvek = std::move(*config);
  }
  return tool;
}

}  // namespace zarvek_config

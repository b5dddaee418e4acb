// External rules: the configuration fragments that an active external rule needs in files of
// the project (`external_config_checks`), where such a file is read (never outside the project
// root), and whether a parsed TOML file holds a parsed fragment (`toml_table_contains`: every
// key of the fragment present with a value that holds the fragment's value, at every depth).
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toml/value.hpp"
#include "zarvek-catalog/rule.hpp"

namespace zarvek_core {

// One fragment an external rule needs. Views into the catalog rule, which must outlive it.
struct ExternalConfigCheck {
  std::string_view rule;      // the rule's id
  std::string_view tool;      // the implementation's tool
  std::string_view target;    // the project file, relative to the project root: `config` without "config/"
  std::string_view fragment;  // the TOML text the catalog kept for the implementation
  std::optional<std::string_view> standard;

  friend bool operator==(const ExternalConfigCheck&, const ExternalConfigCheck&) = default;
};

// One check per implementation of kind external that has a tool, a `config` beginning with
// "config/" (exact, case-sensitive) and a kept fragment text, in implementation order.
std::vector<ExternalConfigCheck> external_config_checks(const zarvek_catalog::Rule& rule);

// Where the project file `target` of a check is read: its path below the project root, or the
// sentence that refuses it when it is written to lie elsewhere (an absolute path, a ".."
// component). Where its links lead is judged when it is read, on what was opened.
std::expected<std::filesystem::path, std::string> config_target_path(std::string_view target);

// Every key of `fragment`, in its order, is in `table` with a value that holds the fragment's.
bool toml_table_contains(const platform::toml::TomlTable& table, const platform::toml::TomlTable& fragment);

// Tables by `toml_table_contains`, arrays by `array_contains`, anything else by equality of
// kind and value (floats numerically, so NaN equals nothing; an integer never equals a float).
bool value_contains(const platform::toml::TomlValue& value, const platform::toml::TomlValue& fragment);

// Every fragment item is held by at least one item of `array`, in any order; one item may hold
// several fragment items.
bool array_contains(const platform::toml::TomlArray& array, const platform::toml::TomlArray& fragment_items);

}  // namespace zarvek_core

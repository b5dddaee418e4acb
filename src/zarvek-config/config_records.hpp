// The configuration records read from `zarvek.toml`, the `[tool.zarvek]` table of
// `pyproject.toml` and `--config` settings: `Config`, `RuleConfig`, `Override`,
// `CatalogSource`, and the defaults of an empty document.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/toml/value.hpp"
#include "zarvek-config/severity.hpp"

namespace zarvek_config {

// The catalog folders of a project when the configuration names none: ".zarvek/rules".
std::vector<std::string> default_rule_dirs();

// The table of one rule under `rules`. Absent `severity`, `enabled` and `ignores` are none;
// a present empty `ignores` leaves the rule with no ignore globs at all.
struct RuleConfig {
  std::optional<Severity> severity;
  std::optional<bool> enabled;
  std::optional<std::vector<std::string>> ignores;
  std::vector<std::string> extend_ignores;
  // Every other key of the table, by name in byte order, with its TOML value as written.
  std::map<std::string, platform::toml::TomlValue> options;
};

// One entry of `overrides`: changes for the files that `files` matches.
struct Override {
  std::vector<std::string> files;
  std::vector<std::string> ignore;
  std::map<std::string, Severity> severity;
};

// The table of one catalog under `catalogs`.
struct CatalogSource {
  std::string path;
};

// A project's configuration. Members are in the declared order of the TOML keys; their
// initial values are the defaults of absent keys, so `Config{}` is the default configuration.
struct Config {
  std::vector<std::string> select{"default"};
  std::vector<std::string> extend_select;
  std::vector<std::string> ignore;
  bool preview = false;
  std::vector<std::string> languages;
  std::vector<std::string> extend_exclude;
  std::vector<std::string> extend_include;
  // Absent: the project loader finds the code directories; present, even empty: exactly these.
  std::optional<std::map<std::string, std::vector<std::string>>> code_dirs;
  std::vector<std::string> rule_dirs = default_rule_dirs();
  std::vector<std::string> external;
  bool compat_norvel_ignore = false;
  std::map<std::string, CatalogSource> catalogs;
  std::map<std::string, std::string> replace;
  std::map<std::string, RuleConfig> rules;
  std::vector<Override> overrides;
};

// The configuration of a project without a configuration file.
Config default_config();

}  // namespace zarvek_config

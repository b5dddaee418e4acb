// A small catalog for the selection tests, built in code so that every rule shows one trait
// (status, tags, aliases, options, scope, preview implementations, a replacement, a project
// catalog), and configurations written as `zarvek.toml` text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zarvek-catalog/catalog.hpp"
#include "zarvek-config/config_parse.hpp"

namespace config_tests {

using namespace zarvek_catalog;

inline Implementation implementation(ImplementationKind kind, std::vector<std::string> languages,
                                     std::optional<Status> status = std::nullopt) {
  Implementation made;
  made.kind = kind;
  made.languages = std::move(languages);
  made.status = status;
  return made;
}

inline Implementation native_everywhere() { return implementation(ImplementationKind::Native, {"*"}); }

inline OptionSpec int_option(std::int64_t default_value, std::optional<std::int64_t> min) {
  return OptionSpec{OptionType::Int, platform::toml::TomlValue(default_value), min};
}

inline Rule rule(std::string id, std::string code, Status status, bool default_enabled) {
  Rule made;
  made.id = std::move(id);
  made.code = std::move(code);
  made.status = status;
  made.default_enabled = default_enabled;
  made.implementations = {native_everywhere()};
  return made;
}

// The rules, in catalog order:
//   file-size     ZVSTRUC001 stable, default; tag size; options warn/max; ignores *.lock, gen/; scope file
//   no-utils      ZVSTRUC002 stable, default; tag layout; alias utils-module; files src/; scope project
//   deep-nesting  ZVSTRUC003 preview; one python norvel implementation (preview by the rule)
//   old-rule      ZVSTRUC004 removed, default; alias ancient
//   no-impl       ZVSTRUC005 stable, default; no implementation
//   log-print     ZVLOG001   stable, default, warning; tag logging; native "*" and a preview python extension;
//                            options flag (bool) and mode (string)
//   log-print-v2  ZVLOG002   stable; replaces ZVLOG001 (by its code); native python
//   io-error      ZV001      stable, default; no family, no scope
//   naming        ACSTY001   stable; project catalog acme; alias acme/naming; tag style; norvel typescript
//   lonely        ACSTY002   stable; acme; declares no replacement
inline Catalog test_catalog() {
  LoadedCatalog builtin;
  builtin.families = {{"structure", "STRUC", "d", "ZV", std::nullopt, std::nullopt},
                      {"logging", "LOG", "d", "ZV", std::nullopt, std::nullopt}};
  Rule file_size = rule("file-size", "ZVSTRUC001", Status::Stable, true);
  file_size.tags = {"size"};
  file_size.options = {{"max", int_option(700, 1)}, {"warn", int_option(400, 1)}};
  file_size.ignores = {"*.lock", "gen/"};
  file_size.scope = Scope::File;
  Rule no_utils = rule("no-utils", "ZVSTRUC002", Status::Stable, true);
  no_utils.tags = {"layout"};
  no_utils.aliases = {"utils-module"};
  no_utils.files = {"src/"};
  no_utils.scope = Scope::Project;
  Rule deep_nesting = rule("deep-nesting", "ZVSTRUC003", Status::Preview, false);
  deep_nesting.implementations = {implementation(ImplementationKind::Norvel, {"python"})};
  Rule old_rule = rule("old-rule", "ZVSTRUC004", Status::Removed, true);
  old_rule.aliases = {"ancient"};
  Rule no_impl = rule("no-impl", "ZVSTRUC005", Status::Stable, true);
  no_impl.implementations.clear();
  Rule log_print = rule("log-print", "ZVLOG001", Status::Stable, true);
  log_print.tags = {"logging"};
  log_print.default_severity = DefaultSeverity::Warning;
  log_print.implementations.push_back(implementation(ImplementationKind::Extension, {"python"}, Status::Preview));
  log_print.options = {{"flag", OptionSpec{OptionType::Bool, platform::toml::TomlValue(false), std::nullopt}},
                       {"mode",
                        OptionSpec{OptionType::String, platform::toml::TomlValue(std::string("x")), std::nullopt}}};
  Rule log_print_v2 = rule("log-print-v2", "ZVLOG002", Status::Stable, false);
  log_print_v2.replaces = "ZVLOG001";
  log_print_v2.implementations = {implementation(ImplementationKind::Native, {"python"})};
  Rule io_error = rule("io-error", "ZV001", Status::Stable, true);
  for (Rule* made : {&file_size, &no_utils, &deep_nesting, &old_rule, &no_impl, &log_print, &log_print_v2, &io_error}) {
    builtin.rules.push_back({"", std::move(*made)});
  }
  Catalog catalog;
  merge_loaded_catalog(catalog, std::move(builtin));

  LoadedCatalog acme;
  acme.families = {{"style", "STY", "d", "AC", "acme", std::nullopt}};
  Rule naming = rule("naming", "ACSTY001", Status::Stable, false);
  naming.aliases = {"acme/naming"};
  naming.tags = {"style"};
  naming.implementations = {implementation(ImplementationKind::Norvel, {"typescript"})};
  acme.rules.push_back({"", std::move(naming)});
  Rule lonely = rule("lonely", "ACSTY002", Status::Stable, false);
  acme.rules.push_back({"", std::move(lonely)});
  merge_loaded_catalog(catalog, std::move(acme));
  return catalog;
}

inline const Catalog& catalog() {
  static const Catalog made = test_catalog();
  return made;
}

// The configuration of a `zarvek.toml` text; a text that does not read fails the test.
inline zarvek_config::Config config_of(std::string_view text) {
  auto config = zarvek_config::parse_config_toml(text);
  if (!config) {
    ADD_FAILURE() << text << "\n" << config.error().display();
    return {};
  }
  return *config;
}

}  // namespace config_tests

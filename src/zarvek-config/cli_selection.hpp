// The command line's say in rule selection: `--select`, `--extend-select`, `--ignore` and
// `--preview` / `--no-preview`, checked against the catalog and folded into the configuration.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "zarvek-catalog/catalog.hpp"
#include "zarvek-config/config_error.hpp"
#include "zarvek-config/config_records.hpp"

namespace zarvek_config {

struct CliSelection {
  std::vector<std::string> select;  // empty when `--select` is not given
  std::vector<std::string> extend_select;
  std::vector<std::string> ignore;
  std::optional<bool> preview;  // `--preview`: true, `--no-preview`: false, neither: none
};

// Every selector of the three options is parsed and checked against the catalog; the issues,
// located at the option's name, fail the whole selection. Otherwise `--select` replaces
// `select` and empties `extend-select` and `ignore`, the `--extend-select` and `--ignore`
// values are appended to theirs, and a preview choice replaces `preview`. Nothing is merged or
// deduplicated.
std::expected<Config, ConfigError> apply_cli_selection(Config config, const zarvek_catalog::Catalog& catalog,
                                                       const CliSelection& selection);

}  // namespace zarvek_config

// Checking the command line's selectors and folding them into the configuration.
#include "zarvek-config/cli_selection.hpp"

#include <string_view>
#include <utility>

#include "zarvek-config/selector.hpp"

namespace zarvek_config {

namespace {

// Checks the selectors of all three options, then edits its own copy of the configuration and
// returns it. Problems are collected across the options before failing, so one run reports them
// all.
void check_option(std::vector<ConfigIssue>& issues, const zarvek_catalog::Catalog& catalog, std::string_view option,
                  const std::vector<std::string>& values) {
  for (const std::string& value : values) {
    if (auto message = selector_text_problem(value, catalog))
      issues.push_back(ConfigIssue{std::nullopt, std::string(option), std::move(*message)});
  }
}

}  // namespace

std::expected<Config, ConfigError> apply_cli_selection(Config config, const zarvek_catalog::Catalog& catalog,
                                                       const CliSelection& selection) {
  std::vector<ConfigIssue> issues;
  check_option(issues, catalog, "--select", selection.select);
  check_option(issues, catalog, "--extend-select", selection.extend_select);
  check_option(issues, catalog, "--ignore", selection.ignore);
  if (!issues.empty()) return std::unexpected(ConfigError{std::move(issues)});
  // Must come before the appends below, or the command line's own values would be cleared too.
  // With `ignore` [A] configured, `--select B --ignore C` gives `select` [B] and `ignore` [C];
  // without `--select` it would be [A, C].
  if (!selection.select.empty()) {
    config.select = selection.select;
    config.extend_select.clear();
    config.ignore.clear();
  }
  config.extend_select.insert(config.extend_select.end(), selection.extend_select.begin(),
                              selection.extend_select.end());
  config.ignore.insert(config.ignore.end(), selection.ignore.begin(), selection.ignore.end());
  // An explicit false counts as a choice and turns preview off; only an unset value keeps the
  // configured one.
  if (selection.preview) config.preview = *selection.preview;
  return config;
}

}  // namespace zarvek_config

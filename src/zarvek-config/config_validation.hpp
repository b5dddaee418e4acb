// Validation of a configuration that reads against the loaded catalog: every problem of its
// selectors, globs, code directories, replacements, rule tables and overrides is collected, in
// a fixed order and each with the key path of the value at fault, so that a user sees them all
// at once. Also the three checks that validation shares with the command-line selection.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zarvek-catalog/catalog.hpp"
#include "zarvek-config/config_error.hpp"
#include "zarvek-config/config_records.hpp"

namespace zarvek_config {

// Every problem found, in the order of the checks; empty when the configuration is sound.
std::vector<ConfigIssue> validate_config(const Config& config, const zarvek_catalog::Catalog& catalog);

// One issue located "{key}[{i}]" per text that is not a selector or names nothing of the catalog.
void check_selector_list(std::vector<ConfigIssue>& issues, const zarvek_catalog::Catalog& catalog, std::string_view key,
                         const std::vector<std::string>& texts);

// One issue located "{key}[{i}]", "invalid glob `{}`: {}", per glob that the matcher refuses.
void check_glob_list(std::vector<ConfigIssue>& issues, std::string_view key, const std::vector<std::string>& globs);

// The rule that the name (an id, code or alias) denotes, or null after appending the issue
// "unknown rule `{}`" or "rule `{}` was removed and cannot be mentioned" at `location`.
const zarvek_catalog::Rule* check_rule_name(std::vector<ConfigIssue>& issues, const zarvek_catalog::Catalog& catalog,
                                            std::string_view location, std::string_view name);

}  // namespace zarvek_config

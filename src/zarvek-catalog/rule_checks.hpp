// The checks of one rule record against its folder, its family and its catalog: kebab-case
// names, ids and codes, the keys each kind of rule and implementation needs or refuses,
// extension runtimes and scripts, the shape of a judgment question, a valid prefilter, and
// texts meant to be one line (the summary, tags, aliases) without line breaks or other controls.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zarvek-catalog/catalog.hpp"
#include "zarvek-catalog/catalog_issue.hpp"
#include "zarvek-catalog/rule.hpp"

namespace zarvek_catalog {

// Every problem of the rule, each once, in a fixed order; every issue has `rule_toml_path` as
// its path. `family` is null for the linter's own folder or a family without a record.
std::vector<CatalogIssue> check_rule(std::string_view rule_toml_path, std::string_view slug, const Rule& rule,
                                     const Family* family, const std::optional<CatalogContext>& context);

// "`{key}` must be one line of text, without a line break, a tab or another control character":
// the refusal of a catalog text that exports and listings write on one line (a rule's summary,
// a family's description) and that holds a character `holds_control` finds.
std::string one_line_text_problem(std::string_view key);

}  // namespace zarvek_catalog

// The configuration's `overrides` as rule resolution keeps them: each with its compiled
// `files`, its `ignore` selectors and its severities by rule id.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "zarvek-catalog/catalog.hpp"
#include "zarvek-config/config_error.hpp"
#include "zarvek-config/config_records.hpp"
#include "zarvek-config/path_globs.hpp"
#include "zarvek-config/selector.hpp"
#include "zarvek-config/severity.hpp"

namespace zarvek_config {

// One entry of an override's `severity`, its key resolved to the rule it names.
struct OverrideSeverity {
  std::string rule;  // the rule's id
  Severity severity = Severity::Error;
  std::size_t rule_position = 0;  // of the rule in the catalog's rule list

  friend bool operator==(const OverrideSeverity&, const OverrideSeverity&) = default;
};

struct CompiledOverride {
  PathGlobs files;
  std::vector<Selector> ignore;  // in written order
  // In key order of the `severity` table; keys that name no rule are left out.
  std::vector<OverrideSeverity> severity;
  // For each rule of the catalog, by position: whether some selector of `ignore` covers it.
  std::vector<bool> ignores_rule;
};

// Compiles the override at `index` of `overrides`; a fault of its `files` fails with one issue
// located "overrides[{index}].files" whose message joins the matcher's texts with "; ".
std::expected<CompiledOverride, ConfigError> compile_override(const Override& entry, std::size_t index,
                                                              const zarvek_catalog::Catalog& catalog);

}  // namespace zarvek_config

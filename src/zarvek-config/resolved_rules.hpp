// Rule resolution: for every rule of the catalog, whether it runs in the project and why, with
// which severities, options and ignore globs, plus the compiled overrides and glob lists of
// the configuration. `resolve_rules` builds a `ResolvedRules` once per command and
// `apply_scope` narrows it to `--scope`; from then on it is never changed, and every thread
// reads it without locks. It owns a copy of the catalog: everything its entries, overrides
// and the `PathRule`s of a path refer to lives inside it.
#pragma once

#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toml/value.hpp"
#include "zarvek-catalog/catalog.hpp"
#include "zarvek-config/config_error.hpp"
#include "zarvek-config/config_records.hpp"
#include "zarvek-config/overrides.hpp"
#include "zarvek-config/path_globs.hpp"
#include "zarvek-config/selection_reason.hpp"

namespace zarvek_config {

// An option value of a rule, by option name in byte order.
using RuleOptions = std::map<std::string, platform::toml::TomlValue>;

struct IgnoreGlob {
  std::string glob;  // as written
  GlobOrigin origin = GlobOrigin::Rule;

  friend bool operator==(const IgnoreGlob&, const IgnoreGlob&) = default;
};

struct RuleEntry {
  SelectionReason reason;
  zarvek_catalog::Rule rule;
  std::vector<IgnoreGlob> ignore_globs;  // the effective ignore globs, in order
  PathGlobs ignores;                     // compiled from ignore_globs
  PathGlobs files;                       // compiled from the rule's own `files`; empty restricts nothing
  RuleOptions options;                   // every declared option, its configured value or its default
  bool active = false;                   // exactly when reason is Selected or Replaces
  zarvek_catalog::DefaultSeverity severity = zarvek_catalog::DefaultSeverity::Error;
  // Set only when the rule's table sets `severity` to error, warning or info; findings of the
  // rule then carry it in place of their own.
  std::optional<zarvek_catalog::DefaultSeverity> configured_severity;
};

struct ResolvedRules {
  zarvek_catalog::Catalog catalog;
  std::vector<RuleEntry> entries;  // one per catalog rule, in catalog order
  // The configuration's `languages`; the callers that pick the rules of a file apply it.
  std::vector<std::string> languages;
  std::vector<CompiledOverride> overrides;  // in configuration order
  PathGlobs external;
  PathGlobs extend_exclude;
  PathGlobs extend_include;
  bool preview = false;
  bool compat_norvel_ignore = false;
};

// Validates the configuration against the catalog (all its issues fail resolution at once),
// then builds the rule set. Reads both and changes neither; on failure nothing is returned.
std::expected<ResolvedRules, ConfigError> resolve_rules(const Config& config, const zarvek_catalog::Catalog& catalog);

// With a scope, every active entry whose rule declares the other scope becomes inactive with
// the reason OutsideScope carrying the scope asked for; without one (`--scope all`) nothing
// changes. Rules that declare no scope stay as they are.
ResolvedRules apply_scope(ResolvedRules rules, std::optional<zarvek_catalog::Scope> scope);

// The entry of the rule that the name (id, code or alias) denotes, or null.
const RuleEntry* entry_of_rule(const ResolvedRules& rules, std::string_view name);

}  // namespace zarvek_config

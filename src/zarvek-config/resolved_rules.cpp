// resolve_rules step by step: validation, selector lists, one entry per catalog rule, the
// compiled overrides and glob lists, then the configured replacements; and apply_scope.
#include "zarvek-config/resolved_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "zarvek-config/config_validation.hpp"
#include "zarvek-config/selector.hpp"

namespace zarvek_config {

namespace {

using Reason = SelectionReason::Kind;
using zarvek_catalog::Catalog;
using zarvek_catalog::DefaultSeverity;
using zarvek_catalog::Rule;
using zarvek_catalog::Status;

// The first selector of the list that covers the rule.
const NamedSelector* first_match(const std::vector<NamedSelector>& selectors, const Catalog& catalog,
                                 const Rule& rule) {
  // List order decides which text is reported: a rule covered by both `select` and `extend-select`
  // names the `select` one. The result points into the list, so the list must outlive it.
  const auto found = std::find_if(selectors.begin(), selectors.end(), [&](const NamedSelector& named) {
    return selector_matches(named.selector, catalog, rule);
  });
  return found == selectors.end() ? nullptr : &*found;
}

// At least one implementation, and one that is not a preview unless previews may run.
bool is_runnable(const Rule& rule, bool preview) {
  if (rule.implementations.empty()) return false;
  if (preview) return true;
  return std::any_of(rule.implementations.begin(), rule.implementations.end(), [&](const auto& implementation) {
    return implementation.status.value_or(rule.status) != Status::Preview;
  });
}

// The order of the tests is the precedence. A rule that `default` selects and an `ignore` selector
// also covers gets `Ignored`, and a removed rule stays `Removed` whatever the configuration says.
// `enabled = true` selects nothing by itself: without a matching selector the rule ends as
// `NotSelected`.
SelectionReason reason_of(const Rule& rule, const RuleConfig* settings, const NamedSelector* selected,
                          const NamedSelector* ignored, bool preview) {
  if (rule.status == Status::Removed) return SelectionReason::of(Reason::Removed);
  if (ignored) return SelectionReason::of(Reason::Ignored, ignored->text);
  if (settings && settings->enabled == false) return SelectionReason::of(Reason::Disabled);
  if (settings && settings->severity == Severity::Off) return SelectionReason::of(Reason::SeverityOff);
  if (selected && is_runnable(rule, preview)) return SelectionReason::of(Reason::Selected, selected->text);
  if (selected) return SelectionReason::of(Reason::OnlyPreview);
  return SelectionReason::of(Reason::NotSelected);
}

// The configuration's `ignores` replaces the rule's own globs, even when it is set to an empty
// list, while `extend_ignores` is appended in both cases. For a rule with `a` and an extension
// `b`, the result is `a`, `b`; with `ignores` set to an empty list it is `b` alone. The order
// matters because the last matching glob decides, so an extension can negate an earlier glob.
std::vector<IgnoreGlob> ignore_globs_of(const Rule& rule, const RuleConfig* settings) {
  std::vector<IgnoreGlob> globs;
  if (settings && settings->ignores) {
    for (const auto& glob : *settings->ignores) globs.push_back({glob, GlobOrigin::Config});
  } else {
    for (const auto& glob : rule.ignores) globs.push_back({glob, GlobOrigin::Rule});
  }
  if (settings) {
    for (const auto& glob : settings->extend_ignores) globs.push_back({glob, GlobOrigin::Config});
  }
  return globs;
}

RuleOptions options_of(const Rule& rule, const RuleConfig* settings) {
  RuleOptions options;
  // Defaults go in first so that the configured values below overwrite them; swapping the two
  // loops would undo the configuration.
  for (const auto& [name, spec] : rule.options) options.insert_or_assign(name, spec.default_value);
  if (settings) {
    for (const auto& [name, value] : settings->options) options.insert_or_assign(name, value);
  }
  return options;
}

// The settings are borrowed pointers into the `Config`, so a `Selection` must not outlive it.
struct Selection {
  std::vector<NamedSelector> select;  // `select`, then `extend-select`
  std::vector<NamedSelector> ignore;
  std::map<std::string, const RuleConfig*, std::less<>> settings;  // by rule id
};

// Everything is worked out for inactive rules too, so a faulty glob fails the whole resolution
// even when its rule is not selected, and an entry that a replacement activates later is already
// complete.
std::expected<RuleEntry, ConfigError> build_entry(const Rule& rule, const Config& config, const Catalog& catalog,
                                                  const Selection& selection) {
  const auto found = selection.settings.find(rule.id);
  const RuleConfig* settings = found == selection.settings.end() ? nullptr : found->second;
  RuleEntry entry;
  entry.reason = reason_of(rule, settings, first_match(selection.select, catalog, rule),
                           first_match(selection.ignore, catalog, rule), config.preview);
  entry.active = entry.reason.is_active();
  // The result is assigned as an optional: when it holds no value, the next line falls back to the
  // rule's default severity.
  if (settings && settings->severity) entry.configured_severity = severity_in_place_of_default(*settings->severity);
  entry.severity = entry.configured_severity.value_or(rule.default_severity);
  entry.ignore_globs = ignore_globs_of(rule, settings);
  entry.options = options_of(rule, settings);
  std::vector<std::string> ignore_texts;
  // Only the texts are compiled; the origins stay in `ignore_globs`, in the same order.
  for (const auto& ignore : entry.ignore_globs) ignore_texts.push_back(ignore.glob);
  auto ignores = compile_rule_globs(ignore_texts, rule, "ignores");
  if (!ignores) return std::unexpected(std::move(ignores.error()));
  auto files = compile_rule_globs(rule.files, rule, "files");
  if (!files) return std::unexpected(std::move(files.error()));
  entry.ignores = std::move(*ignores);
  entry.files = std::move(*files);
  // A copy, so the entry does not depend on the caller's catalog; the `PathRule`s of a path point
  // at this copy.
  entry.rule = rule;
  return entry;
}

// Pointer subtraction is defined only within one array, so `rule` must point into this very
// catalog's `rules`, not into a copy of it. The result also indexes `ResolvedRules::entries`,
// which has one entry per catalog rule in the same order.
std::size_t position_of(const Catalog& catalog, const Rule* rule) {
  return static_cast<std::size_t>(rule - catalog.rules.data());
}

// The configured replacements, in key order; each sees what the earlier ones left.
std::expected<void, ConfigError> apply_replacements(ResolvedRules& rules,
                                                    const std::map<std::string, std::string>& replace) {
  // Key order matters for chains. With `a` to `b` and `b` to `c`, an active `a` hands over to `b`,
  // which then hands over to `c`. With `a` to `b` and `m` to `a`, where `a` starts unselected, the
  // first pair is skipped because `a` is inactive; `m` then activates `a`, and `b` is not
  // reconsidered.
  for (const auto& [from_name, to_name] : replace) {
    const Rule* from = zarvek_catalog::rule_by_name(rules.catalog, from_name);
    const Rule* to = zarvek_catalog::rule_by_name(rules.catalog, to_name);
    if (!from || !to) continue;
    // Both sides are compared as rules found in the same catalog, not as texts, so `replaces` and
    // the key may use different names for one rule.
    if (!to->replaces || zarvek_catalog::rule_by_name(rules.catalog, *to->replaces) != from) {
      return std::unexpected(
          config_error_at(fmt::format("replace.{}", from_name),
                          fmt::format("rule `{}` does not declare that it replaces `{}` (`replaces` in its rule.toml)",
                                      to->id, from->id)));
    }
    RuleEntry& replaced = rules.entries[position_of(rules.catalog, from)];
    // A replacement takes over only from a rule that would have run; otherwise both entries keep
    // their reasons.
    if (!replaced.active) continue;
    replaced.active = false;
    replaced.reason = SelectionReason::of(Reason::ReplacedBy, to->id);
    RuleEntry& replacement = rules.entries[position_of(rules.catalog, to)];
    // Only a rule that nobody selected is switched on. One that is already active keeps its own
    // reason, and one that is ignored, disabled, off or removed stays inactive.
    if (replacement.reason.kind == Reason::NotSelected) {
      replacement.reason = SelectionReason::of(Reason::Replaces, from->id);
      replacement.active = true;
    }
  }
  return {};
}

}  // namespace

std::expected<ResolvedRules, ConfigError> resolve_rules(const Config& config, const Catalog& catalog) {
  // Validation comes first because the steps below skip unparsable selectors and unknown rule
  // names without reporting them.
  if (auto issues = validate_config(config, catalog); !issues.empty()) {
    return std::unexpected(ConfigError{std::move(issues)});
  }
  Selection selection;
  selection.select = parse_selector_list(config.select);
  for (auto& named : parse_selector_list(config.extend_select)) selection.select.push_back(std::move(named));
  selection.ignore = parse_selector_list(config.ignore);
  for (const auto& [name, settings] : config.rules) {
    // Tables may name a rule by id, code or alias; storing them under the id lets `build_entry`
    // find them with one lookup. If two tables denote the same rule, the one visited later wins.
    if (const Rule* rule = zarvek_catalog::rule_by_name(catalog, name)) selection.settings[rule->id] = &settings;
  }

  ResolvedRules rules;
  rules.entries.reserve(catalog.rules.size());
  // One entry is pushed per rule, with no rule skipped, so entry `i` belongs to catalog rule `i`.
  // `position_of` and the rule positions that the overrides hold rely on this.
  for (const Rule& rule : catalog.rules) {
    auto entry = build_entry(rule, config, catalog, selection);
    if (!entry) return std::unexpected(std::move(entry.error()));
    rules.entries.push_back(std::move(*entry));
  }
  // The copy must be in place before `apply_replacements`, which looks rules up in it and turns
  // their addresses into positions.
  rules.catalog = catalog;
  rules.languages = config.languages;
  for (std::size_t i = 0; i < config.overrides.size(); ++i) {
    auto compiled = compile_override(config.overrides[i], i, catalog);
    if (!compiled) return std::unexpected(std::move(compiled.error()));
    rules.overrides.push_back(std::move(*compiled));
  }
  auto external = compile_config_globs(config.external, "external");
  if (!external) return std::unexpected(std::move(external.error()));
  auto extend_exclude = compile_config_globs(config.extend_exclude, "extend-exclude");
  if (!extend_exclude) return std::unexpected(std::move(extend_exclude.error()));
  auto extend_include = compile_config_globs(config.extend_include, "extend-include");
  if (!extend_include) return std::unexpected(std::move(extend_include.error()));
  rules.external = std::move(*external);
  rules.extend_exclude = std::move(*extend_exclude);
  rules.extend_include = std::move(*extend_include);
  rules.preview = config.preview;
  rules.compat_norvel_ignore = config.compat_norvel_ignore;
  // Replacements come last since they rewrite the reasons and need the entries of all rules to
  // exist.
  if (auto replaced = apply_replacements(rules, config.replace); !replaced) {
    return std::unexpected(std::move(replaced.error()));
  }
  return rules;
}

// Works on its own copy of the rule set. Scope is applied after the replacements, so when a
// replacement falls outside the scope, the rule it replaced is not activated again.
ResolvedRules apply_scope(ResolvedRules rules, std::optional<zarvek_catalog::Scope> scope) {
  if (!scope) return rules;
  for (RuleEntry& entry : rules.entries) {
    // Entries that are already inactive are passed over so that they keep the reason that first
    // ruled them out.
    if (!entry.active || !entry.rule.scope || *entry.rule.scope == *scope) continue;
    entry.active = false;
    entry.reason = SelectionReason::of(Reason::OutsideScope, std::string(zarvek_catalog::name_of(*scope)));
  }
  return rules;
}

const RuleEntry* entry_of_rule(const ResolvedRules& rules, std::string_view name) {
  const Rule* rule = zarvek_catalog::rule_by_name(rules.catalog, name);
  if (!rule) return nullptr;
  // Ids are compared because the found rule lives in the catalog while each entry holds its own
  // copy. The returned pointer is good only while `rules` and its entries stay in place.
  const auto found = std::find_if(rules.entries.begin(), rules.entries.end(),
                                  [&](const RuleEntry& entry) { return entry.rule.id == rule->id; });
  return found == rules.entries.end() ? nullptr : &*found;
}

}  // namespace zarvek_config

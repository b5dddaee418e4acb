// The pieces of a lint session that read the rule selection per path or per name: the
// root-relative form of a path, the `extend-exclude` filters and the suppression context.
#include <algorithm>
#include <utility>

#include "zarvek-core/diagnostic.hpp"
#include "zarvek-core/rule_severity.hpp"
#include "zarvek-lint/lint_session.hpp"

namespace zarvek_lint {

namespace {

using zarvek_catalog::ImplementationKind;
using zarvek_core::DiagnosticSeverity;

bool has_implementation(const zarvek_catalog::Rule& rule, ImplementationKind kind) {
  // One match is enough, so a rule with several kinds of implementation answers yes for each of
  // them.
  for (const auto& implementation : rule.implementations) {
    if (implementation.kind == kind) return true;
  }
  return false;
}

// The effective severity of an active rule, none when it is missing or inactive.
std::optional<DiagnosticSeverity> active_severity(const zarvek_config::ResolvedRules& rules, std::string_view id) {
  const auto* entry = zarvek_config::entry_of_rule(rules, id);
  if (entry == nullptr || !entry->active) return std::nullopt;
  return zarvek_core::diagnostic_severity_of(entry->severity);
}

}  // namespace

std::optional<ExcludeFilters> rule_set_path_filters(SharedRules rules, PathFrame frame) {
  // Without exclude patterns there is no filter at all, rather than one that matches nothing.
  if (rules->extend_exclude.empty()) return std::nullopt;
  ExcludeFilters filters;
  // This callback copies `rules` and `frame`, and the one below moves them. The order matters: if
  // the move came first, this one would capture emptied values.
  filters.excluded = [rules, frame](std::string_view path, bool is_folder) {
    return rules->extend_exclude.matches(root_relative(frame, path), is_folder);
  };
  filters.excluded_with_parents = [rules = std::move(rules), frame = std::move(frame)](std::string_view path,
                                                                                       bool is_folder) {
    // Paths are made relative to the root first, as in the other callback, but here the parent
    // folders are matched too, for callers that have not already checked them on the way down.
    return rules->extend_exclude.matches_with_parents(root_relative(frame, path), is_folder);
  };
  return filters;
}

zarvek_core::SuppressionContext prepare_suppressions(const SharedRules& rules) {
  auto context = zarvek_core::new_suppression_context();
  context.compat_norvel_ignore = rules->compat_norvel_ignore;
  for (const auto& family : rules->catalog.families) {
    if (!family.catalog) continue;
    auto& prefixes = context.noqa_prefixes;
    // Families may share a code, so each prefix is added once. Families without a catalog add
    // none.
    if (std::find(prefixes.begin(), prefixes.end(), family.catalog_code) == prefixes.end()) {
      prefixes.push_back(family.catalog_code);
    }
  }
  // Goes through inactive entries as well as active ones, so a suppression may name a rule that is
  // switched off. The code and the aliases are registered as further names for the rule's id.
  for (const auto& entry : rules->entries) {
    const auto& rule = entry.rule;
    std::vector<std::string> names;
    names.push_back(rule.code);
    names.insert(names.end(), rule.aliases.begin(), rule.aliases.end());
    // The sets do not overlap: a rule with both a judgment and an extension implementation counts
    // as a judgment rule only.
    if (has_implementation(rule, ImplementationKind::Judgment)) {
      context.judgment_rules.insert(rule.id);
    } else if (has_implementation(rule, ImplementationKind::Extension)) {
      context.extension_rules.insert(rule.id);
    }
    zarvek_core::add_suppressible_rule(context, rule.id, names);
  }
  // Captures its own copy of `rules`, not the reference parameter, because the callback is stored
  // in the returned context and is called after this function ends.
  context.is_external = [rules](std::string_view name) { return rules->external.matches_with_parents(name); };
  // Stays empty when the rule is missing or inactive, so these two settings also tell whether such
  // suppressions are reported at all.
  context.unused_severity = active_severity(*rules, "unused-suppression");
  context.invalid_severity = active_severity(*rules, "invalid-suppression");
  return context;
}

}  // namespace zarvek_lint

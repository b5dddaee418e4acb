// Compiling one override: its globs, its selectors and its severities by rule.
#include "zarvek-config/overrides.hpp"

#include <fmt/format.h>

#include <utility>

namespace zarvek_config {

std::expected<CompiledOverride, ConfigError> compile_override(const Override& entry, std::size_t index,
                                                              const zarvek_catalog::Catalog& catalog) {
  auto files = compile_config_globs(entry.files, fmt::format("overrides[{}].files", index));
  // Faulty globs end the compilation before the selectors and severities are looked at.
  if (!files) return std::unexpected(std::move(files.error()));
  CompiledOverride compiled{std::move(*files), {}, {}, {}};
  for (NamedSelector& named : parse_selector_list(entry.ignore)) compiled.ignore.push_back(std::move(named.selector));
  for (const auto& [name, severity] : entry.severity) {
    const zarvek_catalog::Rule* rule = zarvek_catalog::rule_by_name(catalog, name);
    if (!rule) continue;
    // The position is a pointer difference, so `rule` must point into `catalog.rules` itself and
    // not at a copy; the third rule of the list gets 2.
    compiled.severity.push_back({rule->id, severity, static_cast<std::size_t>(rule - catalog.rules.data())});
  }
  compiled.ignores_rule.reserve(catalog.rules.size());
  // Pushes one flag per rule in catalog order, which keeps the flags aligned with `rule_position`.
  // With no selectors, each flag is false.
  for (const zarvek_catalog::Rule& rule : catalog.rules) {
    bool covered = false;
    for (const Selector& selector : compiled.ignore) covered = covered || selector_matches(selector, catalog, rule);
    compiled.ignores_rule.push_back(covered);
  }
  return compiled;
}

}  // namespace zarvek_config

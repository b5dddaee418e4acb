// Building the lint session: the project, the native rule objects of the active rules, the
// structural rule set, the engine's path callbacks, the suppression context and the
// configuration fingerprint.
#include "zarvek-lint/lint_session.hpp"

#include <fmt/format.h>

#include <unordered_map>

#include "zarvek-config/config_debug.hpp"
#include "zarvek-config/path_rules.hpp"
#include "zarvek-core/native/native_rules.hpp"
#include "zarvek-core/paths.hpp"
#include "zarvek-lint/extension_rules.hpp"

namespace zarvek_lint {

namespace {

using NativeIndex = std::unordered_map<std::string, std::size_t>;

bool has_extension_implementation(const zarvek_catalog::Rule& rule) {
  for (const auto& implementation : rule.implementations) {
    if (implementation.kind == zarvek_catalog::ImplementationKind::Extension) return true;
  }
  return false;
}

// The indices of the native rule objects that apply to a path, in the order of its rules.
std::vector<std::size_t> native_rules_of_path(const zarvek_config::ResolvedRules& rules, const PathFrame& frame,
                                              const NativeIndex& index, std::string_view path) {
  // Path rules are matched against the path relative to the project root, while the language is
  // worked out from the path as it was given.
  const std::string relative = root_relative(frame, path);
  const auto language = zarvek_core::language_of_path(path);
  // An empty list sets no limit. With a limit, a path whose language is unknown gets no native
  // rules at all, just like one whose language is not listed.
  if (!rules.languages.empty()) {
    if (!language) return {};
    if (std::find(rules.languages.begin(), rules.languages.end(), *language) == rules.languages.end()) return {};
  }
  std::vector<std::size_t> found;
  for (const auto& path_rule : zarvek_config::rules_for_path(rules, relative, language)) {
    // Rules without a native object, such as purely structural ones, are not in the index and are
    // passed over here.
    if (auto at = index.find(path_rule.rule->id); at != index.end()) found.push_back(at->second);
  }
  return found;
}

}  // namespace

// Joins four parts with "|": the configuration, the ids of the active rules, the code folders and
// the catalog text. With rules a and c active and b inactive, the second part is "a,c". The ids
// keep the order of the entries, so a reordering changes the text too.
std::string configuration_fingerprint(const zarvek_project::Project& project) {
  std::string active;
  for (const auto& entry : project.rules.entries) {
    if (!entry.active) continue;
    if (!active.empty()) active += ',';
    active += entry.rule.id;
  }
  return fmt::format("{}|{}|{}|{}", zarvek_config::debug_config(project.config.config), active,
                     zarvek_project::debug_code_dirs(zarvek_project::project_code_dirs(project)), project.catalog_text);
}

std::expected<LintSession, platform::ChainedError> build_lint_session(const LintArgs& args,
                                                                      std::span<const std::filesystem::path> walked) {
  auto project = zarvek_project::load_project(args.project, args.paths);
  if (!project) return std::unexpected(std::move(project.error()));

  LintSession session;
  session.root = project->config.root;
  // Decided here while `project->rules` still holds the rules, as they are moved away further
  // down; the fingerprint and the native rules below depend on the same order. A missing entry
  // counts as inactive.
  session.io_error_active = [&] {
    const auto* entry = zarvek_config::entry_of_rule(project->rules, "io-error");
    return entry != nullptr && entry->active;
  }();
  session.frame = path_frame_of(session.root, walked);
  session.fingerprint = configuration_fingerprint(*project);

  const zarvek_core::NativeRuleInputs inputs{zarvek_project::project_code_dirs(*project)};
  NativeIndex native_index;
  for (const auto& entry : project->rules.entries) {
    if (!entry.active) continue;
    auto rule = zarvek_core::make_native_rule(entry.rule.id, entry.options, inputs);
    if (!rule) continue;
    // The size before the push is the position the new object will take: the first native rule
    // gets 0, the second 1. Swapping the two statements would make each index point one too far.
    native_index.emplace(entry.rule.id, session.engine.native_rules.size());
    session.engine.native_rules.push_back(std::move(rule));
  }

  // From here on the rules are shared and constant, and `project->rules` is moved from, so later
  // code must read `rules`. The callbacks below hold this pointer and keep the rules alive.
  const auto rules = std::make_shared<const zarvek_config::ResolvedRules>(std::move(project->rules));
  session.rules = rules;
  session.extensions = ExtensionContext{session.root, session.frame, rules, project->catalogs};
  for (const auto& entry : rules->entries) {
    // Only active rules count. The flag makes `run_lint` keep the file texts, so an inactive
    // extension rule does not cost that memory.
    if (entry.active && has_extension_implementation(entry.rule)) session.has_extension_rules = true;
  }

  // The options are negative and the switches positive, hence the negations: without any of these
  // options all three are on.
  const zarvek_norvel::ScanSwitches switches{.prefilter = !args.no_prefilter,
                                             .regions = !args.no_regions,
                                             .subtree_skipping = !args.no_subtree_skip};
  std::vector<zarvek_norvel::CompiledNorvelRule> structural;
  if (!args.no_norvel) {
    auto loaded = load_run_norvel_rules(rules->entries, project->catalogs, args.extra_rules);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    structural = std::move(*loaded);
  }
  // Built even when `--no-norvel` left `structural` empty, because `run_lint` reads the counters
  // through this pointer for the timings without a null check.
  session.engine.rule_set = std::make_unique<zarvek_norvel::NorvelRuleSet>(
      zarvek_norvel::build_norvel_rule_set(std::move(structural), switches));

  zarvek_core::set_suppressions(session.engine, prepare_suppressions(rules));
  const auto& frame = session.frame;
  // `frame` is a reference to a member of the local session, but the capture copies the object.
  // That matters because the session is moved out on return, and a captured reference would
  // dangle. The index is moved in, so it cannot be used after this statement.
  session.engine.rules_of_path = [rules, frame, native_index = std::move(native_index)](std::string_view path) {
    return native_rules_of_path(*rules, frame, native_index, path);
  };
  session.engine.root_relative_path = [frame](std::string_view path) { return root_relative(frame, path); };
  session.engine.ancestor_trust = project->trust;
  // Without filters both callbacks stay empty, and callers must test them before calling, as
  // `force_excluded` does.
  if (auto filters = rule_set_path_filters(rules, frame)) {
    session.engine.is_excluded = std::move(filters->excluded);
    session.engine.is_excluded_or_under = std::move(filters->excluded_with_parents);
  }
  if (args.timings) zarvek_core::enable_timings(session.engine);
  // With no `extend-include` the callbacks stay unset, which is also how `collect_lint_paths`
  // knows to skip its second walk over each folder.
  if (!rules->extend_include.empty()) {
    session.engine.is_included = [rules, frame](std::string_view path, bool is_folder) {
      return rules->extend_include.matches_with_parents(root_relative(frame, path), is_folder);
    };
    session.engine.may_hold_included = [rules, frame](std::string_view folder) {
      return rules->extend_include.reaches_anchored_glob(root_relative(frame, folder));
    };
  }
  // Set only when some active rule needs it; the callback then answers for a single path, which
  // may still have no extension rule of its own.
  if (session.has_extension_rules) {
    session.engine.has_extension_rules = [rules, frame](std::string_view path) {
      return !extension_impls_for_path(*rules, frame, path).empty();
    };
  }
  session.norvel_enabled = !args.no_norvel;
  return session;
}

}  // namespace zarvek_lint

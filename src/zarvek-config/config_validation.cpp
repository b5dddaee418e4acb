// The checks of validate_config, step by step in the order in which issues are reported.
#include "zarvek-config/config_validation.hpp"

#include <fmt/format.h>

#include <map>

#include "platform/reader/messages.hpp"
#include "zarvek-config/path_globs.hpp"
#include "zarvek-config/selector.hpp"

namespace zarvek_config {

namespace {

using platform::reader::one_line;
using platform::toml::TomlKind;
using platform::toml::TomlValue;
using zarvek_catalog::Catalog;
using zarvek_catalog::OptionSpec;
using zarvek_catalog::OptionType;
using zarvek_catalog::Rule;

// Leaves the first member of the issue empty, since the checks in this file know a key path and a
// message and nothing more about where the value stands.
void add_issue(std::vector<ConfigIssue>& issues, std::string location, std::string message) {
  issues.push_back(ConfigIssue{std::nullopt, std::move(location), std::move(message)});
}

// Checks the names and the folders independently: an unknown ecosystem name does not stop its
// folders from being checked, so one key can yield both kinds of issue. A name with an empty
// folder list is accepted as long as the name is known.
void check_code_dirs(std::vector<ConfigIssue>& issues,
                     const std::map<std::string, std::vector<std::string>>& code_dirs) {
  for (const auto& [name, folders] : code_dirs) {
    const std::string location = fmt::format("code-dirs.{}", name);
    if (!zarvek_catalog::ecosystem_from_name(name)) {
      add_issue(issues, location,
                fmt::format("`{}` is not an ecosystem the linter knows; they are python, js, rust, go, jvm",
                            one_line(name)));
    }
    for (std::size_t j = 0; j < folders.size(); ++j) {
      std::string_view rest = folders[j];
      // Walks the folder text one component at a time. `src/` fails because the rest after its
      // slash is empty, `/src` because its first component is empty, `a//b` because of the empty
      // middle one, and an empty text on the first round.
      while (true) {
        const std::size_t slash = rest.find('/');
        // Without a further slash, `slash` is `npos` and `substr` takes the whole rest, so the
        // last component is tested too before the loop ends.
        const std::string_view component = rest.substr(0, slash);
        // The comparison is with whole components, so a name that merely begins with a dot, like
        // `.github`, passes.
        if (component.empty() || component == "." || component == "..") {
          add_issue(issues, fmt::format("{}[{}]", location, j),
                    fmt::format("`{}` is not a plain directory: write it from the project root, like `backend/app` or "
                                "`frontend/src`, with no leading or trailing `/`, `.` or `..`",
                                one_line(folders[j])));
          // Leaves the component loop after the first bad part, so a folder such as `../a/..` gets
          // one issue and not two.
          break;
        }
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
      }
    }
  }
}

// The message of an option value that does not fit its declaration, or none.
std::optional<std::string> option_value_problem(std::string_view option, const OptionSpec& spec,
                                                const TomlValue& value) {
  // Each case tests the kind of the value before anything else; no conversion is tried, so the
  // string "5" does not pass for an integer option.
  switch (spec.type) {
    case OptionType::Int: {
      const std::int64_t* integer = value.as_integer();
      if (!integer) return fmt::format("option `{}` must be an integer", one_line(option));
      // The bound is inclusive and optional: with a minimum of 1, the value 0 is refused and 1 is
      // accepted; without a minimum any integer passes.
      if (spec.min && *integer < *spec.min)
        return fmt::format("option `{}` must be at least {}", one_line(option), *spec.min);
      return std::nullopt;
    }
    case OptionType::Bool:
      if (value.kind() != TomlKind::Boolean) return fmt::format("option `{}` must be a boolean", one_line(option));
      return std::nullopt;
    case OptionType::String:
      if (value.kind() != TomlKind::String) return fmt::format("option `{}` must be a string", one_line(option));
      return std::nullopt;
  }
  // Reached only when `spec.type` equals none of the cases above; the value is then accepted
  // unchecked.
  return std::nullopt;
}

// Goes through the options in byte order of their names and reports at most one issue for each,
// located at the rule's table plus the option name. A bad option never hides the ones after it.
void check_options(std::vector<ConfigIssue>& issues, const Rule& rule, std::string_view location,
                   const RuleConfig& settings) {
  for (const auto& [option, value] : settings.options) {
    const std::string option_location = fmt::format("{}.{}", location, option);
    // A rule that declares no options gets its own message, because the list of valid names in the
    // message further down would be empty.
    if (rule.options.empty()) {
      add_issue(issues, option_location,
                fmt::format("rule `{}` has no options, so `{}` is not valid", rule.id, one_line(option)));
      continue;
    }
    const auto spec = rule.options.find(option);
    if (spec == rule.options.end()) {
      std::string names;
      // The separator goes in front of each name but the first, so the options `a` and `b` are
      // listed as "a, b".
      for (const auto& [name, _] : rule.options) names += (names.empty() ? "" : ", ") + name;
      add_issue(issues, option_location,
                fmt::format("rule `{}` has no option `{}` (its options: {})", rule.id, one_line(option), names));
      continue;
    }
    if (auto problem = option_value_problem(option, spec->second, value)) {
      add_issue(issues, option_location, std::move(*problem));
    }
  }
}

// Different keys can denote the same rule, since a rule can be named by id, code or alias. The
// map's keys are distinct as text, so such duplicates show up only after each name has been
// resolved to its rule.
void check_rules(std::vector<ConfigIssue>& issues, const Catalog& catalog,
                 const std::map<std::string, RuleConfig>& rules) {
  // Maps a rule's id to the key that configured it most recently.
  std::map<std::string, std::string, std::less<>> last_name_of_rule;
  for (const auto& [name, settings] : rules) {
    const std::string location = fmt::format("rules.{}", name);
    const Rule* rule = check_rule_name(issues, catalog, location, name);
    // An unknown or removed rule has been reported already. Its globs and options are skipped, as
    // there is no declaration to check the options against.
    if (!rule) continue;
    // `try_emplace` keeps an existing entry, so `earlier->second` still holds the previous name
    // when `first` is false.
    auto [earlier, first] = last_name_of_rule.try_emplace(rule->id, name);
    if (!first) {
      add_issue(issues, location,
                fmt::format("the same rule is configured twice, as `{}` and as `{}`", one_line(earlier->second),
                            one_line(name)));
      // Moves on to the current name, so that each message pairs neighbours: for keys `a`, `b` and
      // `c` of one rule, the issues name `a` and `b`, then `b` and `c`. The duplicate table itself
      // still has its globs and options checked below.
      earlier->second = name;
    }
    if (settings.ignores) check_glob_list(issues, fmt::format("{}.ignores", location), *settings.ignores);
    check_glob_list(issues, fmt::format("{}.extend-ignores", location), settings.extend_ignores);
    check_options(issues, *rule, location, settings);
  }
}

// Reports the problems of one override completely before the next, in the order files, ignore,
// severity.
void check_overrides(std::vector<ConfigIssue>& issues, const Catalog& catalog, const std::vector<Override>& overrides) {
  for (std::size_t i = 0; i < overrides.size(); ++i) {
    const Override& entry = overrides[i];
    const std::string location = fmt::format("overrides[{}]", i);
    const std::string files = fmt::format("{}.files", location);
    // An empty list gives exactly this issue, located at the list itself, because the glob check
    // that follows has no element to report.
    if (entry.files.empty()) add_issue(issues, files, "must list at least one glob");
    check_glob_list(issues, files, entry.files);
    check_selector_list(issues, catalog, fmt::format("{}.ignore", location), entry.ignore);
    const std::string severity = fmt::format("{}.severity", location);
    // The returned rule is not needed here; the call is made for the issue it appends when the
    // name cannot be used.
    for (const auto& [name, _] : entry.severity)
      check_rule_name(issues, catalog, fmt::format("{}.{}", severity, name), name);
  }
}

}  // namespace

void check_selector_list(std::vector<ConfigIssue>& issues, const Catalog& catalog, std::string_view key,
                         const std::vector<std::string>& texts) {
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The loop goes on after a problem, and the index in the location counts from zero: a bad
    // second entry of `select` is reported at `select[1]`.
    if (auto message = selector_text_problem(texts[i], catalog))
      add_issue(issues, fmt::format("{}[{}]", key, i), std::move(*message));
  }
}

void check_glob_list(std::vector<ConfigIssue>& issues, std::string_view key, const std::vector<std::string>& globs) {
  for (std::size_t i = 0; i < globs.size(); ++i) {
    // Each glob is tried on its own, so a fault is tied to its index and does not affect the check
    // of the others.
    if (auto error = check_glob(globs[i])) {
      add_issue(issues, fmt::format("{}[{}]", key, i),
                fmt::format("invalid glob `{}`: {}", one_line(globs[i]), *error));
    }
  }
}

// Callers that go on to use the rule must test for null; by then the issue has been recorded, so
// they need not report anything themselves.
const Rule* check_rule_name(std::vector<ConfigIssue>& issues, const Catalog& catalog, std::string_view location,
                            std::string_view name) {
  auto rule = mentionable_rule(catalog, name);
  if (rule) return *rule;
  add_issue(issues, std::string(location), std::move(rule.error()));
  return nullptr;
}

// The order of these calls is the order in which the user sees the issues, so moving one changes
// the output. No check depends on the result of an earlier one.
std::vector<ConfigIssue> validate_config(const Config& config, const Catalog& catalog) {
  std::vector<ConfigIssue> issues;
  check_selector_list(issues, catalog, "select", config.select);
  check_selector_list(issues, catalog, "extend-select", config.extend_select);
  check_selector_list(issues, catalog, "ignore", config.ignore);
  check_glob_list(issues, "extend-exclude", config.extend_exclude);
  check_glob_list(issues, "extend-include", config.extend_include);
  check_glob_list(issues, "external", config.external);
  // Absent code directories are left for the project loader to find, so there is nothing to check.
  if (config.code_dirs) check_code_dirs(issues, *config.code_dirs);
  // Both sides must name a usable rule. They share the location `replace.<from>`, so an entry with
  // two bad names gives two issues at the same place.
  for (const auto& [from, to] : config.replace) {
    const std::string location = fmt::format("replace.{}", from);
    check_rule_name(issues, catalog, location, from);
    check_rule_name(issues, catalog, location, to);
  }
  check_rules(issues, catalog, config.rules);
  check_overrides(issues, catalog, config.overrides);
  return issues;
}

}  // namespace zarvek_config

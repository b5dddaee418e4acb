// The catalog loader: its stages in order, each appending the problems it finds.
#include "zarvek-catalog/catalog_loading.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <string>

#include "platform/reader/messages.hpp"
#include "zarvek-catalog/catalog_tree.hpp"
#include "zarvek-catalog/family_record.hpp"
#include "zarvek-catalog/history.hpp"
#include "zarvek-catalog/readme_template.hpp"
#include "zarvek-catalog/rule_checks.hpp"
#include "zarvek-catalog/rule_folder_files.hpp"

namespace zarvek_catalog {

namespace {

using platform::reader::one_line;

// Runs a catalog load as a fixed sequence over one shared list of issues: the files are sorted
// into a tree, the families are read from it, then the rules, which look up their family, and last
// the collected families, rules and events are checked against each other. A load without a
// context counts as built-in, which turns on the history and the exemption of the own-rules
// folder. Problems are appended and the load goes on, so the later checks see just what could be
// read. Callers have to look at the issues before they use the result.
bool is_family_code(std::string_view code) {
  return !code.empty() && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Stage 2: the Family of each family folder that has an acceptable family.toml.
std::vector<Family> read_families(const CatalogTree& tree, const std::optional<CatalogContext>& context,
                                  std::vector<CatalogIssue>& issues) {
  std::vector<Family> families;
  const bool builtin = !context;
  for (const auto& [name, folder] : tree) {
    // The folder is special just in a load without a context; in a project catalog a folder of
    // this name needs a family.toml like its neighbours.
    const bool own_rules = builtin && name == OWN_RULES_FOLDER;
    if (folder.family_toml == nullptr) {
      // No Family is recorded for the folder, so its rules are read later with a null family.
      if (own_rules) continue;
      const std::string exempt = builtin ? fmt::format(" (only `{}/` is exempt)", OWN_RULES_FOLDER) : "";
      issues.push_back(
          {name + "/family.toml", fmt::format("folder `{}` has no family.toml{}", one_line(name), exempt)});
      continue;
    }
    const std::string& path = folder.family_toml->path;
    const auto add = [&](std::string message) { issues.push_back({path, std::move(message)}); };
    if (own_rules) {
      add(fmt::format("`{}/` holds the linter's own rules and takes no family.toml", OWN_RULES_FOLDER));
      continue;
    }
    // A bad name is reported without leaving the loop body, so that problems inside the
    // family.toml show up in the same run.
    if (!is_kebab_case(name)) add(fmt::format("folder `{}` must be a kebab-case family name", one_line(name)));
    auto record = read_family_toml(folder.family_toml->text);
    if (!record) {
      issues.push_back({path, std::move(record.error().message), record.error().position});
      // A record that can't be read yields no Family; the rules of the folder are still read, with
      // a null family.
      continue;
    }
    // `AB` passes, while `ab`, `A1` and an empty code are reported. The family is kept even then,
    // so the checks on repeated codes and prefixes meet such codes too.
    if (!is_family_code(record->code)) {
      add(fmt::format("family code `{}` must be one or more letters A-Z (a digit or a separator breaks `noqa` parsing)",
                      one_line(record->code)));
    }
    if (platform::reader::holds_control(record->description)) {
      add(one_line_text_problem("description"));
    }
    if (builtin && record->extends) {
      add("`extends` is for a family of a catalog of a project: the built-in catalog has no family to extend");
    }
    // This moves the strings out of the record, so checks on the record have to stand above it.
    families.push_back(Family{name, std::move(record->code), std::move(record->description),
                              std::string(catalog_code_in_force(context)),
                              context ? std::optional(context->name) : std::nullopt, std::move(record->extends)});
  }
  return families;
}

// Stage 3 for one rule folder: read, check, attach files and fill in the loader's fields.
std::optional<LoadedRule> read_rule_folder(std::string_view family_name, std::string_view slug,
                                           const RuleFolder& folder, const Family* family,
                                           const std::optional<CatalogContext>& context,
                                           std::vector<CatalogIssue>& issues) {
  const std::string path = fmt::format("{}/{}", family_name, slug);
  // The first missing file ends the reading of the folder: with neither rule.toml nor README.md
  // present, just the rule.toml is reported.
  if (folder.rule_toml == nullptr) {
    issues.push_back({path + "/rule.toml", "missing rule.toml"});
    return std::nullopt;
  }
  if (folder.readme == nullptr) {
    issues.push_back({path + "/README.md", "missing README.md"});
    return std::nullopt;
  }
  auto rule = read_rule_toml(folder.rule_toml->text);
  if (!rule) {
    issues.push_back({folder.rule_toml->path, std::move(rule.error().message), rule.error().position});
    return std::nullopt;
  }
  // The rule's own `family`, `extends` and `catalog` are not filled in by the loader yet, which is
  // why the family and the context are passed along. Issues found here don't stop the rule from
  // being completed below.
  for (auto& issue : check_rule(folder.rule_toml->path, slug, *rule, family, context)) {
    issues.push_back(std::move(issue));
  }
  attach_implementation_files(path, folder.documents, folder.fragments, folder.scripts, *rule, issues);
  if (family != nullptr) {
    rule->family = family->name;
    rule->extends = family->extends;
  }
  if (context) rule->catalog = context->name;
  rule->readme = folder.readme->text;
  // Comes last so that the check gets the rule with its implementation files, family, catalog and
  // README text already attached.
  check_readme(*rule, folder.readme->path, issues);
  // A rule with issues is returned as well, so that the checks between rules can see its id, code
  // and aliases. Just a missing file or an unreadable rule.toml leaves it out.
  return LoadedRule{folder.rule_toml->path, std::move(*rule)};
}

// Stage 4: family codes that repeat, or that are a text prefix of another.
void check_family_codes(const std::vector<Family>& families, const std::optional<CatalogContext>& context,
                        std::vector<CatalogIssue>& issues) {
  // Keys and values are views into `families`, which must not change while the map is in use.
  std::map<std::string_view, std::string_view> family_of_code;
  for (const Family& family : families) {
    if (const auto taken = family_of_code.find(family.code); taken != family_of_code.end()) {
      issues.push_back({family.name + "/family.toml", fmt::format("family code `{}` is already used by `{}`",
                                                                  one_line(family.code), one_line(taken->second))});
    }
    // The latest holder replaces the earlier one: if families a, b and c share a code, b is
    // reported against a, and c against b.
    family_of_code.insert_or_assign(family.code, family.name);
  }
  for (const Family& shorter : families) {
    for (const Family& longer : families) {
      // Equal codes are left to the loop above by the size test. With `AB` and `ABC`, one issue
      // results, placed on the family of `AB`. An empty code counts as a prefix of every longer
      // one.
      if (shorter.code.size() < longer.code.size() && longer.code.starts_with(shorter.code)) {
        issues.push_back({shorter.name + "/family.toml",
                          fmt::format("family code `{}` is a text prefix of `{}` (`{}`): selecting `{}{}` would be "
                                      "ambiguous",
                                      one_line(shorter.code), one_line(longer.code), one_line(longer.name),
                                      catalog_code_in_force(context), one_line(shorter.code))});
      }
    }
  }
}

// One judgment implementation among several is enough; a rule without implementations is not a
// judgment rule.
bool is_judgment_rule(const Rule& rule) {
  return std::any_of(rule.implementations.begin(), rule.implementations.end(),
                     [](const Implementation& i) { return i.kind == ImplementationKind::Judgment; });
}

// Stage 5: ids, codes and aliases that repeat, and `covered-by` names.
void check_rules_against_each_other(const std::vector<LoadedRule>& rules, std::span<const Rule> base_rules,
                                    std::vector<CatalogIssue>& issues) {
  std::map<std::string_view, std::string_view> path_of_id;
  std::map<std::string_view, std::string_view> id_of_code;
  for (const auto& [path, rule] : rules) {
    if (const auto taken = path_of_id.find(rule.id); taken != path_of_id.end()) {
      issues.push_back({path, fmt::format("slug `{}` is declared in more than one place (also `{}`)", one_line(rule.id),
                                          one_line(taken->second))});
    }
    if (const auto taken = id_of_code.find(rule.code); taken != id_of_code.end()) {
      issues.push_back(
          {path, fmt::format("code `{}` is already used by `{}`", one_line(rule.code), one_line(taken->second))});
    }
    // Recorded even after a clash, so a third rule with the same slug is reported against the
    // second.
    path_of_id.insert_or_assign(rule.id, path);
    id_of_code.insert_or_assign(rule.code, rule.id);
  }
  std::map<std::string_view, std::string_view> id_of_alias;
  // A second pass, because an alias may clash with the slug or code of a rule that stands later in
  // the list; both maps have to be complete first.
  for (const auto& [path, rule] : rules) {
    for (const auto& alias : rule.aliases) {
      // The rule's own slug and code are in the maps too, so an alias that repeats either of them
      // is reported. A clash found here hides a clash with another alias, which keeps it to one
      // issue per alias.
      if (path_of_id.contains(alias) || id_of_code.contains(alias)) {
        issues.push_back({path, fmt::format("alias `{}` collides with the slug or code of a rule", one_line(alias))});
      } else if (const auto taken = id_of_alias.find(alias); taken != id_of_alias.end()) {
        issues.push_back(
            {path, fmt::format("alias `{}` is already an alias of `{}`", one_line(alias), one_line(taken->second))});
      }
      // Because the alias is recorded at once, one listed twice in the same rule is reported as
      // already an alias of that rule.
      id_of_alias.insert_or_assign(alias, rule.id);
    }
  }
  // The catalog's own rules are searched before the base rules, so an own rule wins when both have
  // the id. Null means that neither list has it.
  const auto rule_with_id = [&](std::string_view id) -> const Rule* {
    for (const auto& loaded : rules) {
      if (loaded.rule.id == id) return &loaded.rule;
    }
    for (const Rule& base : base_rules) {
      if (base.id == id) return &base;
    }
    return nullptr;
  };
  for (const auto& [path, rule] : rules) {
    for (const auto& implementation : rule.implementations) {
      for (const auto& name : implementation.covered_by) {
        // Names are compared with rule ids alone; a code or an alias given here is reported as
        // unknown.
        const Rule* covering = rule_with_id(name);
        if (covering == nullptr) {
          issues.push_back({path, fmt::format("covered-by `{}` is not a rule of the catalog", one_line(name))});
        } else if (is_judgment_rule(*covering)) {
          issues.push_back({path, fmt::format("covered-by `{}` is a judgment rule", one_line(name))});
        }
      }
    }
  }
}

}  // namespace

LoadedCatalog load_catalog_files(std::span<const CatalogFile> files, const std::optional<CatalogContext>& context,
                                 std::span<const Rule> base_rules, std::vector<CatalogIssue>& issues) {
  // The tree points into `files`, so these have to stay in place until the rules are read.
  // history.toml is accepted just without a context, matching the condition for loading the events
  // below.
  const CatalogTree tree = classify_catalog_files(files, !context, issues);
  LoadedCatalog loaded;
  loaded.families = read_families(tree, context, issues);
  for (const auto& [family_name, folder] : tree) {
    const auto family = std::find_if(loaded.families.begin(), loaded.families.end(),
                                     [&](const Family& f) { return f.name == family_name; });
    // Points into `loaded.families`, which must not grow or be reordered during this loop. Null
    // stands for a folder whose family.toml is missing, refused or unreadable.
    const Family* family_record = family == loaded.families.end() ? nullptr : &*family;
    for (const auto& [slug, rule_folder] : folder.rule_folders) {
      if (auto rule = read_rule_folder(family_name, slug, rule_folder, family_record, context, issues)) {
        loaded.rules.push_back(std::move(*rule));
      }
    }
  }
  check_family_codes(loaded.families, context, issues);
  check_rules_against_each_other(loaded.rules, base_rules, issues);
  // Needs the finished rule list, since events are checked against its ids. A rule that could not
  // be read therefore also makes its events name an unknown rule.
  if (!context) loaded.events = load_history(files, loaded.rules, issues);
  // Sorting after the checks keeps their issues in folder order. Codes compare as text, so `A10`
  // comes before `A2`, and rules with equal codes stay in folder order.
  std::stable_sort(loaded.rules.begin(), loaded.rules.end(),
                   [](const LoadedRule& a, const LoadedRule& b) { return a.rule.code < b.rule.code; });
  return loaded;
}

std::expected<Catalog, CatalogError> catalog_from_files(std::span<const CatalogFile> files) {
  std::vector<CatalogIssue> issues;
  LoadedCatalog loaded = load_catalog_files(files, std::nullopt, {}, issues);
  // One issue is enough to discard everything loaded. The rewriting for linked files happens here
  // and not in `load_catalog_files`, so direct callers of that function get the issues with their
  // full messages.
  if (!issues.empty()) {
    return std::unexpected(CatalogError{placed_in_linked_files(std::move(issues), files)});
  }
  Catalog catalog;
  merge_loaded_catalog(catalog, std::move(loaded));
  return catalog;
}

}  // namespace zarvek_catalog

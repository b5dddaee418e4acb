// The files of a new rule that `rules new` writes: rule.toml, README.md, the file of its kind
// (rule document, configuration fragment or extension script) and its empty fixtures, each
// filled from a fixed template. Every value that lands in TOML or YAML is quoted and escaped,
// so no value can add a key or a line of its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zarvek-catalog/catalog_issue.hpp"
#include "zarvek-project/value_sets.hpp"

namespace zarvek_authoring {

// A new rule, worked out before any file is made.
struct NewRule {
  zarvek_project::NewRuleKind kind = zarvek_project::NewRuleKind::Norvel;
  std::string id;        // the slug, or "{catalog}/{slug}" in a project catalog
  std::string code;      // the next free code of the family
  std::string slug;      // the part of the name after "/"
  std::string language;  // a language name of the pattern engine
  std::string rule_key;  // "{family folder}/{slug}": the rule folder under the catalog folder
  std::optional<zarvek_project::NewRuleRuntime> runtime;
  std::optional<std::string> standard;
  std::optional<std::string> tool;
  std::optional<std::string> docs;
  std::optional<std::string> config;
  std::string command_folder;  // ".zarvek/rules/{catalog}/{rule key}"; a project catalog only
};

// "{slug}.py", "{slug}.mjs" or "check.sh".
std::string extension_script_name(zarvek_project::NewRuleRuntime runtime, std::string_view slug);

// Every file of the rule in the order they are checked, written and listed, each path under
// "{rule key}/".
std::vector<zarvek_catalog::CatalogFile> new_rule_files(const NewRule& rule);

// The files that the catalog loader reads back from a rule folder: all but the fixtures and
// a command extension's check.sh.
std::vector<zarvek_catalog::CatalogFile> new_rule_catalog_files(const std::vector<zarvek_catalog::CatalogFile>& files);

}  // namespace zarvek_authoring

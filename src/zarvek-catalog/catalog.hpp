// The in-memory catalog: families, rules, history events and the name index through which a
// rule is found by its id, its code or an alias; the record of one loaded catalog before it
// is merged; and the small queries on them.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zarvek-catalog/rule.hpp"
#include "zarvek-catalog/value_sets.hpp"

namespace zarvek_catalog {

// The code of the built-in catalog, the first letters of every built-in rule code.
inline constexpr std::string_view BUILTIN_CATALOG_CODE = "ZV";
// The folder of the built-in catalog that holds the linter's own rules: no family.toml, and
// codes without family letters ("ZV001").
inline constexpr std::string_view OWN_RULES_FOLDER = "zarvek";

// Who the catalog being loaded is; absent (std::nullopt) for the built-in catalog.
struct CatalogContext {
  std::string name;  // the catalog's folder among the project's catalogs
  std::string code;  // from its catalog.toml
};

// The catalog code in force: the context's code, or BUILTIN_CATALOG_CODE without one.
std::string_view catalog_code_in_force(const std::optional<CatalogContext>& context);

struct Family {
  std::string name;  // the family's folder name
  std::string code;  // its letters, such as "STRUC"
  std::string description;
  std::string catalog_code;
  std::optional<std::string> catalog;  // the project catalog's name; none for the built-in one
  std::optional<std::string> extends;  // the built-in family that a project family extends
};

// One entry of the release history.
struct Event {
  std::string version;
  std::string rule;  // a rule id
  Status status = Status::Preview;
};

// A rule of a loaded catalog with the catalog path of its rule.toml.
struct LoadedRule {
  std::string rule_toml_path;
  Rule rule;
};

// One catalog as loaded, before it joins a Catalog.
struct LoadedCatalog {
  std::vector<Family> families;   // by family folder name
  std::vector<LoadedRule> rules;  // by rule code, byte by byte
  std::vector<Event> events;      // the history; empty for a project catalog
};

// The catalogs in force; built once, then only read.
struct Catalog {
  std::vector<Family> families;
  std::vector<Rule> rules;
  std::vector<Event> events;
  // Every rule's id, code and aliases, to the rule's position in `rules`.
  std::map<std::string, std::size_t, std::less<>> name_index;
};

// Appends the loaded catalog's families, rules and events; enters each rule's id, code and
// aliases into the name index, re-pointing a name that is already there (nothing is checked).
void merge_loaded_catalog(Catalog& catalog, LoadedCatalog loaded);

// The rule whose id, code or alias is exactly `name` (case matters), or null.
const Rule* rule_by_name(const Catalog& catalog, std::string_view name);

// The languages of all the rule's implementations, sorted byte by byte, each once.
std::vector<std::string_view> rule_languages(const Rule& rule);

enum class Ecosystem { Python, Js, Rust, Go, Jvm };

// "python", "js", "rust", "go" or "jvm" exactly; none for any other text.
std::optional<Ecosystem> ecosystem_from_name(std::string_view name);

// Non-empty, and every part between "-" non-empty and made of "0"-"9" and "a"-"z".
bool is_kebab_case(std::string_view text);

}  // namespace zarvek_catalog

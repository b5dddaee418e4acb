// Merging loaded catalogs and the catalog queries.
#include "zarvek-catalog/catalog.hpp"

#include <algorithm>
#include <utility>

namespace zarvek_catalog {

// With a context the view borrows its code, so the context must outlive the result.
std::string_view catalog_code_in_force(const std::optional<CatalogContext>& context) {
  return context ? std::string_view(context->code) : BUILTIN_CATALOG_CODE;
}

void merge_loaded_catalog(Catalog& catalog, LoadedCatalog loaded) {
  for (auto& family : loaded.families) catalog.families.push_back(std::move(family));
  for (auto& [path, rule] : loaded.rules) {
    // Taken before the rule is appended, so it is the index the rule is about to get: with 40
    // rules already merged, the next one gets 40.
    const std::size_t position = catalog.rules.size();
    catalog.name_index.insert_or_assign(rule.id, position);
    catalog.name_index.insert_or_assign(rule.code, position);
    for (const auto& alias : rule.aliases) catalog.name_index.insert_or_assign(alias, position);
    // The rule is moved only after its id, code and aliases are indexed, since its strings cannot
    // be relied on after the move.
    catalog.rules.push_back(std::move(rule));
  }
  for (auto& event : loaded.events) catalog.events.push_back(std::move(event));
}

const Rule* rule_by_name(const Catalog& catalog, std::string_view name) {
  // The map's std::less<> lets the view be looked up without building a std::string.
  const auto found = catalog.name_index.find(name);
  if (found == catalog.name_index.end()) return nullptr;
  // The pointer refers into the rules vector, so a later merge_loaded_catalog can invalidate it.
  return &catalog.rules.at(found->second);
}

std::vector<std::string_view> rule_languages(const Rule& rule) {
  std::vector<std::string_view> languages;
  for (const auto& implementation : rule.implementations) {
    for (const auto& language : implementation.languages) languages.push_back(language);
  }
  std::sort(languages.begin(), languages.end());
  // std::unique drops only neighbouring repeats, so the sort has to come first.
  languages.erase(std::unique(languages.begin(), languages.end()), languages.end());
  return languages;
}

std::optional<Ecosystem> ecosystem_from_name(std::string_view name) {
  if (name == "python") return Ecosystem::Python;
  if (name == "js") return Ecosystem::Js;
  if (name == "rust") return Ecosystem::Rust;
  if (name == "go") return Ecosystem::Go;
  if (name == "jvm") return Ecosystem::Jvm;
  return std::nullopt;
}

bool is_kebab_case(std::string_view text) {
  if (text.empty()) return false;
  // Starting as true makes a leading "-" fail. "a--b" fails at its second "-", and "a-" fails at
  // the final return.
  bool part_empty = true;
  for (const char c : text) {
    if (c == '-') {
      if (part_empty) return false;
      part_empty = true;
    } else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) {
      part_empty = false;
    } else {
      return false;
    }
  }
  return !part_empty;
}

}  // namespace zarvek_catalog

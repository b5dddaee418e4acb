// How the standards site names and groups rules: the section of a rule, its page, the path of
// its README inside its catalog, links between pages, and the small texts that the site, the
// catalog.json document and the agents-file block share.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "zarvek-catalog/rule.hpp"
#include "zarvek-catalog/value_sets.hpp"

namespace zarvek_authoring {

// The name under which the site groups a rule: its extended family, else its catalog, else its
// family, else "zarvek". A project section holds rules of a project catalog that extend no
// built-in family; they come after the built-in sections.
// Sections order by the project flag, then by name byte by byte.
struct SectionName {
  bool project = false;
  std::string name;

  friend auto operator<=>(const SectionName&, const SectionName&) = default;
};

SectionName site_section(const zarvek_catalog::Rule& rule);

// The part of the id after its last "/".
std::string_view rule_slug(const zarvek_catalog::Rule& rule);

// "{code lower-cased}-{slug}.md".
std::string rule_page_name(const zarvek_catalog::Rule& rule);

// "{family or zarvek}/{slug}/README.md", behind "{catalog}/" for a rule of a project catalog.
std::string rule_readme_path(const zarvek_catalog::Rule& rule);

// "[`{id}`]({page})" from the page of `from` to the page of `target`, through "../{section}/"
// when the two pages lie in different sections.
std::string rule_page_link(const zarvek_catalog::Rule& target, const zarvek_catalog::Rule& from);

// The texts as one compact JSON array of strings: "[]" for none.
std::string front_matter_list(std::span<const std::string> texts);
std::string front_matter_list(std::span<const std::string_view> texts);
// The text as one JSON string.
std::string front_matter_text(std::string_view text);

std::string_view status_name(zarvek_catalog::Status status);

// The text with its first character replaced by its full upper-case mapping.
std::string capitalize_first(std::string_view text);

}  // namespace zarvek_authoring

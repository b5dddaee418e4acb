// Section, page, README and link names of the standards site.
#include "zarvek-authoring/site_names.hpp"

#include <fmt/format.h>

#include "platform/json/writer.hpp"
#include "platform/text/case.hpp"
#include "zarvek-catalog/catalog.hpp"

namespace zarvek_authoring {

namespace {

// Both front_matter_list overloads go through this template, so owned strings and views get the
// same quoting and escaping.
template <typename Text>
std::string json_string_array(std::span<const Text> texts) {
  return platform::json::compact_json([&](platform::json::JsonWriter& json) {
    json.begin_array();
    for (const auto& text : texts) json.string(text);
    json.end_array();
  });
}

}  // namespace

SectionName site_section(const zarvek_catalog::Rule& rule) {
  // The order of these tests decides the section. A project rule that extends a built-in family is
  // grouped with that family, and its project flag stays false although rule.catalog is set.
  if (rule.extends) return {false, *rule.extends};
  if (rule.catalog) return {true, *rule.catalog};
  if (rule.family) return {false, *rule.family};
  return {false, std::string(zarvek_catalog::OWN_RULES_FOLDER)};
}

std::string_view rule_slug(const zarvek_catalog::Rule& rule) {
  const std::string_view id = rule.id;
  const std::size_t slash = id.rfind('/');
  // An id without a slash is its own slug, while "a/b/c" gives "c". The view points into rule.id,
  // so the rule must outlive it.
  return slash == std::string_view::npos ? id : id.substr(slash + 1);
}

std::string rule_page_name(const zarvek_catalog::Rule& rule) {
  return fmt::format("{}-{}.md", platform::to_lower(rule.code), rule_slug(rule));
}

std::string rule_readme_path(const zarvek_catalog::Rule& rule) {
  // Takes the rule's own family, not the extended one that site_section prefers, because this path
  // follows the folders of the catalog and not the sections of the site.
  const std::string_view family = rule.family ? std::string_view(*rule.family) : zarvek_catalog::OWN_RULES_FOLDER;
  std::string path = fmt::format("{}/{}/README.md", family, rule_slug(rule));
  if (rule.catalog) return fmt::format("{}/{}", *rule.catalog, path);
  return path;
}

std::string rule_page_link(const zarvek_catalog::Rule& target, const zarvek_catalog::Rule& from) {
  const std::string section = site_section(target).name;
  // Only the names are compared, because build_site names the page folders by section name and
  // leaves the project flag out of the path.
  const std::string prefix = section == site_section(from).name ? std::string() : fmt::format("../{}/", section);
  return fmt::format("[`{}`]({}{})", target.id, prefix, rule_page_name(target));
}

std::string front_matter_list(std::span<const std::string> texts) { return json_string_array(texts); }

std::string front_matter_list(std::span<const std::string_view> texts) { return json_string_array(texts); }

std::string front_matter_text(std::string_view text) {
  return platform::json::compact_json([&](platform::json::JsonWriter& json) { json.string(text); });
}

std::string_view status_name(zarvek_catalog::Status status) { return zarvek_catalog::name_of(status); }

std::string capitalize_first(std::string_view text) { return platform::upper_first(text); }

}  // namespace zarvek_authoring

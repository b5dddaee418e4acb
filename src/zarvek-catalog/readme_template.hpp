// The README templates (which "## " sections a rule's README has, in which order, and which
// are required) and the check of a README against the template that fits its rule.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "zarvek-catalog/catalog_issue.hpp"
#include "zarvek-catalog/rule.hpp"

namespace zarvek_catalog {

struct TemplateSection {
  std::string_view title;
  bool required;
};

using ReadmeTemplate = std::span<const TemplateSection>;

extern const ReadmeTemplate DEFAULT_README_TEMPLATE;
extern const ReadmeTemplate EXTERNAL_README_TEMPLATE;
extern const ReadmeTemplate JUDGMENT_README_TEMPLATE;
extern const ReadmeTemplate OWN_RULES_README_TEMPLATE;

inline constexpr std::size_t MAX_JUDGMENT_DIRECTIVE_CHARS = 600;

// The template of the rule: its own rules' without a family, else judgment, external or default
// by its implementations.
ReadmeTemplate readme_template_for(const Rule& rule);

// Appends the README's problems (text before the first section, sections out of order or not
// in the template, missing required sections, a judgment directive that is too long), each
// with the path of the README.
void check_readme(const Rule& rule, std::string_view readme_path, std::vector<CatalogIssue>& issues);

}  // namespace zarvek_catalog

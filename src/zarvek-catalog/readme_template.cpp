// The four README templates and the README check.
#include "zarvek-catalog/readme_template.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/reader/messages.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-catalog/readme.hpp"
#include "zarvek-catalog/text_lines.hpp"
#include "zarvek-catalog/unicode_text.hpp"

namespace zarvek_catalog {

namespace {

// Holds the section lists a README may follow, picks one for a rule and reports where the README
// departs from it. The order of the entries in each array is the order the sections must have.
// check_readme gets the sections from readme_sections and makes two passes: over the README's
// sections for unknown or misplaced ones, then over the template for missing ones. The limit on a
// directive's length comes last and depends on the rule's implementations, not on the template
// chosen.
constexpr std::array<TemplateSection, 7> kDefault{{
    {"Directive", true},
    {"Why", true},
    {"Exceptions", false},
    {"Do", true},
    {"Don't", true},
    {"Options", false},
    {"Suppression", true},
}};
constexpr std::array<TemplateSection, 9> kExternal{{
    {"Directive", true},
    {"Why", true},
    {"Exceptions", false},
    {"Tool", true},
    {"Configuration", true},
    {"Do", true},
    {"Don't", true},
    {"Options", false},
    {"Suppression", true},
}};
constexpr std::array<TemplateSection, 8> kJudgment{{
    {"Directive", true},
    {"Why", true},
    {"Flag", true},
    {"Do not flag", true},
    {"Confirm", true},
    {"Do", true},
    {"Don't", true},
    {"Suppression", true},
}};
constexpr std::array<TemplateSection, 3> kOwnRules{{
    {"Directive", true},
    {"Why", true},
    {"Suppression", true},
}};

bool has_kind(const Rule& rule, ImplementationKind kind) {
  return std::any_of(rule.implementations.begin(), rule.implementations.end(),
                     [kind](const Implementation& implementation) { return implementation.kind == kind; });
}

std::string titles_of(ReadmeTemplate readme_template) {
  std::string out;
  for (const auto& section : readme_template) {
    if (!out.empty()) out += ", ";
    out += section.title;
  }
  return out;
}

// Blank lines may precede the first heading. Any other line counts as text, a "# " title included,
// and so does text in a README that has no "## " heading at all.
bool has_text_before_first_section(std::string_view readme) {
  TextLines lines(readme);
  while (const auto line = lines.next()) {
    if (line->starts_with("## ")) return false;
    if (!is_blank(*line)) return true;
  }
  return false;
}

}  // namespace

// These spans own nothing: they view the constexpr arrays above, which live as long as the
// program.
const ReadmeTemplate DEFAULT_README_TEMPLATE = kDefault;
const ReadmeTemplate EXTERNAL_README_TEMPLATE = kExternal;
const ReadmeTemplate JUDGMENT_README_TEMPLATE = kJudgment;
const ReadmeTemplate OWN_RULES_README_TEMPLATE = kOwnRules;

// The order of the tests decides: a rule without a family gets the short template even when it is
// a judgment rule, and one judgment implementation outweighs external ones. A single external
// implementation is enough here, while kind_of in rule_checks.cpp requires all of them to be
// external.
ReadmeTemplate readme_template_for(const Rule& rule) {
  if (!rule.family) return OWN_RULES_README_TEMPLATE;
  if (has_kind(rule, ImplementationKind::Judgment)) return JUDGMENT_README_TEMPLATE;
  if (has_kind(rule, ImplementationKind::External)) return EXTERNAL_README_TEMPLATE;
  return DEFAULT_README_TEMPLATE;
}

void check_readme(const Rule& rule, std::string_view readme_path, std::vector<CatalogIssue>& issues) {
  const ReadmeTemplate readme_template = readme_template_for(rule);
  const auto add = [&](std::string message) { issues.push_back({std::string(readme_path), std::move(message)}); };
  if (has_text_before_first_section(rule.readme)) {
    add(fmt::format("text before `## {}`, the first section", readme_template.front().title));
  }
  const std::vector<ReadmeSection> sections = readme_sections(rule);
  // `next` is one past the template position of the last section that was in order, and `previous`
  // is that section's title.
  std::size_t next = 0;
  std::string_view previous;
  for (const auto& section : sections) {
    const auto entry = std::find_if(readme_template.begin(), readme_template.end(),
                                    [&](const TemplateSection& t) { return t.title == section.title; });
    if (entry == readme_template.end()) {
      add(fmt::format("section `{}` is not in the template: {}", platform::reader::one_line(section.title),
                      titles_of(readme_template)));
      // An unknown section leaves `next` and `previous` alone, so it can't make the sections after
      // it look misplaced.
      continue;
    }
    const std::size_t position = static_cast<std::size_t>(entry - readme_template.begin());
    // In the default template, Why before Directive sets `next` to 2, and Directive at position 0
    // is then reported. A second Why, at position 1, is reported in the same way. `next` stays at
    // 2, so Exceptions may still follow.
    if (position < next) {
      add(fmt::format("section `{}` comes after `{}`, and the template puts it before",
                      platform::reader::one_line(section.title), previous));
    } else {
      previous = entry->title;
      next = position + 1;
    }
  }
  for (const auto& entry : readme_template) {
    const bool present = std::any_of(sections.begin(), sections.end(),
                                     [&](const ReadmeSection& section) { return section.title == entry.title; });
    if (entry.required && !present) add(fmt::format("missing section `{}`", entry.title));
  }
  if (has_kind(rule, ImplementationKind::Judgment)) {
    // The length is taken after the reflow, so indentation and line wrapping in the README don't
    // use up the limit.
    const std::size_t length = platform::count_characters(directive_text(rule));
    if (length > MAX_JUDGMENT_DIRECTIVE_CHARS) {
      add(fmt::format("the Directive of a judgment rule has at most {} characters, and this one has {}",
                      MAX_JUDGMENT_DIRECTIVE_CHARS, length));
    }
  }
}

}  // namespace zarvek_catalog

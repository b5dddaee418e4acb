// The index and the rule pages of the standards site, built whole in memory.
#include "zarvek-authoring/site_pages.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "platform/reader/messages.hpp"
#include "zarvek-catalog/history.hpp"

namespace zarvek_authoring {

namespace {

using zarvek_catalog::Catalog;
using zarvek_catalog::Rule;
using zarvek_catalog::Status;

constexpr std::string_view kStatusLegend =
    "A rule is `stable`, `preview` (it runs only with `preview = true`), `deprecated` (it will be removed) or "
    "`removed` (documented for history).";
constexpr std::string_view kOwnRulesDescription =
    "What a run reports about itself: unreadable paths and suppression comments.";
constexpr std::string_view kSeparator = " \u00b7 ";

// A project section is described from its name alone. The folder of the linter's own rules is
// tested before the families because it has no family.toml to take a description from. A name that
// matches no family gives an empty text.
std::string section_description(const Catalog& catalog, const SectionName& section) {
  if (section.project) return fmt::format("Rules of the catalog `{}` of the project.", section.name);
  if (section.name == zarvek_catalog::OWN_RULES_FOLDER) return std::string(kOwnRulesDescription);
  for (const auto& family : catalog.families) {
    if (family.name == section.name) return family.description;
  }
  return {};
}

// A bare pipe in a summary would end its table cell early, so "a|b" is written as "a\|b".
std::string escaped_pipes(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

void append_index_section(std::string& out, const Catalog& catalog, const SiteSection& section) {
  out += fmt::format("## {}\n\n{}\n\n| Code | Rule | Status | Added in | Default |\n|---|---|---|---|---|\n",
                     section.name.name, section.description);
  for (const Rule* rule : section.rules) {
    const auto versions = zarvek_catalog::rule_history_versions(catalog, *rule);
    // The link is relative to index.md at the root of the site. It must stay equal to the path
    // that build_site gives the page, so change the two together.
    out += fmt::format("| `{}` | [`{}`]({}/{})<br>{} | {} | {} | {} |\n", rule->code, rule->id, section.name.name,
                       rule_page_name(*rule), escaped_pipes(rule->summary), status_name(rule->status),
                       versions.added ? *versions.added : std::string("unreleased"),
                       rule->default_enabled ? "on" : "off");
  }
  // The blank line ends the table, so that the heading of the next section is not read as another
  // row.
  out += '\n';
}

// Text and list values are written as JSON, which YAML reads as quoted strings and flow lists, so
// a colon or a quote in a summary cannot break the block. An optional key is left out when its
// value is absent, not written empty.
std::string front_matter(const Rule& rule, const zarvek_catalog::HistoryVersions& versions) {
  std::vector<std::string> lines;
  lines.push_back(fmt::format("title: {}", front_matter_text(rule.id)));
  lines.push_back(fmt::format("subtitle: {}", front_matter_text(rule.code)));
  lines.push_back(fmt::format("rule: {}", front_matter_text(rule.id)));
  lines.push_back(fmt::format("code: {}", front_matter_text(rule.code)));
  if (rule.family) lines.push_back(fmt::format("family: {}", front_matter_text(*rule.family)));
  if (rule.catalog) lines.push_back(fmt::format("catalog: {}", front_matter_text(*rule.catalog)));
  if (rule.standard) lines.push_back(fmt::format("standard: {}", front_matter_text(*rule.standard)));
  lines.push_back(fmt::format("description: {}", front_matter_text(rule.summary)));
  lines.push_back(fmt::format("status: {}", front_matter_text(status_name(rule.status))));
  if (versions.added) lines.push_back(fmt::format("added: {}", front_matter_text(*versions.added)));
  lines.push_back(fmt::format("default-enabled: {}", rule.default_enabled ? "true" : "false"));
  lines.push_back(
      fmt::format("default-severity: {}", front_matter_text(zarvek_catalog::name_of(rule.default_severity))));
  // The span below only borrows this vector, so it is kept in a variable. A language "*" is
  // written unchanged here, whereas facts_line shows it as "all".
  const auto languages = zarvek_catalog::rule_languages(rule);
  lines.push_back(fmt::format("languages: {}", front_matter_list(std::span<const std::string_view>(languages))));
  lines.push_back(fmt::format("tags: {}", front_matter_list(std::span<const std::string>(rule.tags))));
  lines.push_back(fmt::format("aliases: {}", front_matter_list(std::span<const std::string>(rule.aliases))));
  lines.push_back(fmt::format("readme: {}", front_matter_text(rule_readme_path(rule))));
  return fmt::format("---\n{}\n---\n", fmt::join(lines, "\n"));
}

std::string status_line(const Rule& rule, const zarvek_catalog::HistoryVersions& versions) {
  const std::string added = versions.added ? fmt::format("Added in {}", *versions.added) : "Not released yet";
  std::string status = capitalize_first(status_name(rule.status));
  // Only these two statuses gain a version, giving for example "Deprecated (since 1.4.0)", or
  // "Deprecated (unreleased)" when the history yields no since value. Stable and preview rules
  // show the status word by itself.
  if (rule.status == Status::Deprecated || rule.status == Status::Removed) {
    status = versions.since ? fmt::format("{} (since {})", status, *versions.since)
                            : fmt::format("{} (unreleased)", status);
  }
  const std::string_view enabled = rule.default_enabled ? "Enabled by default" : "Off by default";
  return fmt::format("{}{}{}{}{} ({})", added, kSeparator, status, kSeparator, enabled,
                     zarvek_catalog::name_of(rule.default_severity));
}

std::string facts_line(const Rule& rule) {
  std::vector<std::string> facts;
  facts.push_back(rule.family ? fmt::format("Family: {}", *rule.family) : std::string("Rule of zarvek itself"));
  if (rule.catalog) facts.push_back(fmt::format("Catalog: {}", *rule.catalog));
  if (rule.standard) facts.push_back(fmt::format("Standard: {}", *rule.standard));
  std::vector<std::string_view> languages = zarvek_catalog::rule_languages(rule);
  for (auto& language : languages) {
    // The replacement happens after rule_languages has sorted the list, so "all" keeps the place
    // of "*", which sorts before letters: "*" and "python" give "all, python".
    if (language == "*") language = "all";
  }
  facts.push_back(fmt::format("Languages: {}", fmt::join(languages, ", ")));
  for (const auto& implementation : rule.implementations) {
    // The fact is a Markdown link and needs both a text and a target, so an implementation that
    // lacks either the tool or the docs adds nothing.
    if (implementation.tool && implementation.docs) {
      facts.push_back(fmt::format("Tool: [{}]({})", *implementation.tool, *implementation.docs));
    }
  }
  return fmt::format("{}", fmt::join(facts, kSeparator));
}

// Stable falls through to the empty view, which rule_page takes to mean no paragraph. The switch
// has no default, so a compiler can warn when a new Status is not handled here.
std::string_view status_notice(Status status) {
  switch (status) {
    case Status::Preview:
      return "This rule is unstable and in preview. It runs only with `preview = true`, and only when it is selected.";
    case Status::Deprecated: return "**Warning:** this rule is deprecated and will be removed in a future release.";
    case Status::Removed:
      return "**Warning:** this rule has been removed and its documentation is only available for historical reasons.";
    case Status::Stable: break;
  }
  return {};
}

// Optional paragraphs are added only when they have content, and the join puts one blank line
// between neighbours, so a rule with few facts leaves no gaps on its page.
std::string rule_page(const Catalog& catalog, const Rule& rule) {
  const auto versions = zarvek_catalog::rule_history_versions(catalog, rule);
  std::vector<std::string> paragraphs;
  paragraphs.push_back(fmt::format("# {} ({})", rule.id, rule.code));
  paragraphs.push_back(status_line(rule, versions));
  paragraphs.push_back(facts_line(rule));
  if (!rule.aliases.empty()) {
    std::vector<std::string> quoted;
    for (const auto& alias : rule.aliases) quoted.push_back(fmt::format("`{}`", alias));
    paragraphs.push_back(fmt::format("Formerly known as: {}", fmt::join(quoted, ", ")));
  }
  if (rule.replaces) {
    // The lookup accepts an id, a code or an alias. A name that the catalog does not know is shown
    // as code text, because there is no page to link to.
    const Rule* replaced = zarvek_catalog::rule_by_name(catalog, *rule.replaces);
    paragraphs.push_back(fmt::format("Replaces: {}", replaced != nullptr ? rule_page_link(*replaced, rule)
                                                                         : fmt::format("`{}`", *rule.replaces)));
  }
  if (const std::string_view notice = status_notice(rule.status); !notice.empty()) {
    paragraphs.emplace_back(notice);
  }
  // Successors are found by following replaces backwards: the scan covers the whole catalog, so
  // several rules can replace this one, and all of them are linked in catalog order.
  if (rule.status == Status::Deprecated || rule.status == Status::Removed) {
    std::vector<std::string> links;
    for (const Rule& other : catalog.rules) {
      if (!other.replaces) continue;
      // Resolving the name first and then comparing ids means that a successor still counts when
      // it names this rule by its code or an alias.
      const Rule* replaced = zarvek_catalog::rule_by_name(catalog, *other.replaces);
      if (replaced != nullptr && replaced->id == rule.id) links.push_back(rule_page_link(other, rule));
    }
    if (!links.empty()) paragraphs.push_back(fmt::format("Use {} instead.", fmt::join(links, ", ")));
  }
  // the README's own lines and layout, with the controls that would act on a reader's terminal escaped
  return fmt::format("{}\n{}\n\n{}", front_matter(rule, versions), fmt::join(paragraphs, "\n\n"),
                     platform::reader::page_text(rule.readme));
}

}  // namespace

std::vector<SiteSection> site_sections(const Catalog& catalog) {
  // The map iterates in SectionName order, which is the site order, so the sections need no sort
  // of their own.
  std::map<SectionName, std::vector<const Rule*>> grouped;
  // The pointers refer to elements of catalog.rules. The catalog must outlive the sections, and
  // its rules must not be added to or moved while they are in use.
  for (const Rule& rule : catalog.rules) grouped[site_section(rule)].push_back(&rule);
  std::vector<SiteSection> sections;
  for (auto& [name, rules] : grouped) {
    // A built-in section can also hold project rules that extend its family, so the catalog is
    // compared before the code: built-in "ZV010" comes before project "AB001", although its code
    // sorts later.
    std::sort(rules.begin(), rules.end(), [](const Rule* a, const Rule* b) {
      const bool a_project = a->catalog.has_value();
      const bool b_project = b->catalog.has_value();
      if (a_project != b_project) return !a_project;
      return a->code < b->code;
    });
    sections.push_back(SiteSection{name, section_description(catalog, name), std::move(rules)});
  }
  return sections;
}

std::vector<ExportFile> build_site(const Catalog& catalog) {
  const std::vector<SiteSection> sections = site_sections(catalog);
  std::vector<ExportFile> files;
  std::string index = fmt::format("# Rules\n\n{}\n\n", kStatusLegend);
  for (const SiteSection& section : sections) append_index_section(index, catalog, section);
  files.push_back(ExportFile{"index.md", std::move(index)});
  // A second pass over the same sections gives the pages the order of the index rows.
  for (const SiteSection& section : sections) {
    for (const Rule* rule : section.rules) {
      // The folder is the section name alone, one level deep. The "../" links of rule_page_link
      // rely on that depth.
      files.push_back(
          ExportFile{fmt::format("{}/{}", section.name.name, rule_page_name(*rule)), rule_page(catalog, *rule)});
    }
  }
  return files;
}

}  // namespace zarvek_authoring

// Building the rules block and putting it between the markers of an agents file.
#include "zarvek-authoring/agents_block.hpp"

#include <fmt/format.h>

#include <map>

#include "platform/reader/messages.hpp"
#include "platform/reader/shown_path.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-authoring/export_files.hpp"
#include "zarvek-authoring/site_names.hpp"
#include "zarvek-catalog/readme.hpp"
#include "zarvek-project/project.hpp"

namespace zarvek_authoring {

namespace {

using zarvek_catalog::ImplementationKind;
using zarvek_catalog::Rule;

// Builds a Markdown list of the active rules that have a judgment implementation, grouped by site
// section, and splices it between the two markers of an existing file. The export reads the file,
// finds the markers, builds the new block and compares the result with what was read before it
// either reports a difference or writes. One file handle serves both the read and the write.
bool has_judgment(const Rule& rule) {
  for (const auto& implementation : rule.implementations) {
    if (implementation.kind == ImplementationKind::Judgment) return true;
  }
  return false;
}

using platform::reader::shown_path;

}  // namespace

std::string directive_sentence(const Rule& rule) {
  // The text is held in a named string because `paragraph` is a view into it; the copy made on
  // return ends that dependence.
  const std::string directive = zarvek_catalog::directive_text(rule);
  std::string_view paragraph = directive;
  if (const std::size_t end = paragraph.find("\n\n"); end != std::string_view::npos) {
    paragraph = paragraph.substr(0, end);
  }
  // The cut needs a period followed by a space and keeps the period: "Avoid v1.2 calls. Use v2."
  // gives "Avoid v1.2 calls.". Without such a pair the whole paragraph is returned.
  if (const std::size_t stop = paragraph.find(". "); stop != std::string_view::npos) {
    paragraph = paragraph.substr(0, stop + 1);
  }
  return std::string(paragraph);
}

std::string agents_block_text(const zarvek_config::ResolvedRules& rules, std::string_view base_url) {
  while (base_url.ends_with('/')) base_url.remove_suffix(1);
  // The map orders sections by name, so the output does not depend on which section comes up
  // first; within a section the rules keep the order of `entries`. The pointers refer into
  // `rules`, which outlives them.
  std::map<std::string, std::vector<const Rule*>> sections;
  for (const auto& entry : rules.entries) {
    if (entry.active && has_judgment(entry.rule)) sections[site_section(entry.rule).name].push_back(&entry.rule);
  }
  // The line feed puts the first heading on a line below the start marker. With no matching rule
  // the block is just this line feed.
  std::string block = "\n";
  for (const auto& [name, section_rules] : sections) {
    block += fmt::format("### {}\n\n", name);
    for (const Rule* rule : section_rules) {
      std::string page = rule_page_name(*rule);
      // Drops the three characters of ".md", so "no-eval.md" links to "no-eval/". The name must be
      // at least that long, or the size would wrap round.
      page.resize(page.size() - std::string_view(".md").size());
      block += fmt::format("- {} `{}`: {} \u2192 {}/rules/{}/{}/\n", rule->code, rule->id,
                           platform::reader::page_text(directive_sentence(*rule)), base_url, name, page);
    }
    block += '\n';
  }
  return block;
}

std::expected<void, platform::ChainedError> export_agents_block(const zarvek_project::Project& project,
                                                                const std::filesystem::path& path, bool check,
                                                                std::string_view base_url) {
  // The block is written into the file that was read, so neither goes through a link: a link
  // there would copy the text of whatever it leads to into a file of its own, or write to it.
  FileInPlace file = file_in_place(path);
  // what lies outside the block is written again, for whom the new file is
  file.carried = true;
  const auto read = read_back(file);
  if (!read) return std::unexpected(read.error());
  // The result is one expected inside another, so both layers are checked before the text is taken
  // out.
  if (!*read) return std::unexpected(read->error());
  const std::string& text = **read;
  const std::size_t start = text.find(kAgentsBlockStart);
  // A missing start marker stays `npos`; adding the marker's length to it would wrap to a small,
  // valid-looking offset.
  const std::size_t block_start = start == std::string::npos ? start : start + kAgentsBlockStart.size();
  // Searching from the end of the start marker means that an end marker standing earlier in the
  // file does not count.
  const std::size_t end = start == std::string::npos ? start : text.find(kAgentsBlockEnd, block_start);
  if (end == std::string::npos) {
    return std::unexpected(file_error(path, fmt::format("needs a line `{}` and, after it, a line `{}`",
                                                        kAgentsBlockStart, kAgentsBlockEnd)));
  }
  // This prefix includes the start marker, and the text appended from `end` begins with the end
  // marker, so both survive the rewrite.
  std::string updated = text.substr(0, block_start);
  updated += agents_block_text(project.rules, base_url);
  updated.append(text, end);
  // Compared before `check` is looked at, so an up-to-date file succeeds in both modes and is not
  // written.
  if (updated == text) return {};
  if (check) {
    return std::unexpected(platform::ChainedError(fmt::format(
        "the block of `{}` differs from the catalog and the configuration: run `zarvek rules export --format "
        "agents-md --output {}`",
        shown_path(path), shown_path(path))));
  }
  return replace_in_place(file, updated);
}

}  // namespace zarvek_authoring

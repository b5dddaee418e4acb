// README sections and the directive text.
#include "zarvek-catalog/readme.hpp"

#include <string_view>

#include "platform/text/utf8.hpp"
#include "zarvek-catalog/text_lines.hpp"
#include "zarvek-catalog/unicode_text.hpp"

namespace zarvek_catalog {

namespace {

// Cuts a README into its "## " sections and turns the Directive section into plain paragraphs.
// readme_sections walks the lines once, gathering titles and views of lines, and then joins them
// into strings of their own. directive_text builds on that result, so both see the same headings.
std::string_view trim_line_feeds(std::string_view text) {
  const std::size_t first = text.find_first_not_of('\n');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of('\n');
  return text.substr(first, last - first + 1);
}

// One paragraph on one line: its words joined by single spaces.
std::string reflowed(std::string_view paragraph) {
  std::string out;
  for (const std::string_view word : split_white_space(paragraph)) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

}  // namespace

std::vector<ReadmeSection> readme_sections(const Rule& rule) {
  std::vector<std::string> titles;
  // These views point into the lines of the README and are copied into `joined` before the
  // function returns. Entry i belongs to titles[i], since both vectors grow together at each
  // heading.
  std::vector<std::vector<std::string_view>> section_lines;
  bool in_fence = false;
  TextLines lines(rule.readme, TextLines::LastCarriageReturn::Keep);
  while (const auto line = lines.next()) {
    const std::string_view stripped = platform::trim_white_space_start(*line);
    // Opening and closing fences flip the same flag, so after a fence that is left open, later
    // headings count as plain lines.
    if (stripped.size() >= 3 && stripped.starts_with("```")) in_fence = !in_fence;
    if (line->starts_with("## ") && !in_fence) {
      titles.emplace_back(platform::trim_white_space(line->substr(3)));
      section_lines.emplace_back();
    } else if (!section_lines.empty()) {
      section_lines.back().push_back(*line);
    }
  }
  std::vector<ReadmeSection> sections;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    std::string joined;
    for (std::size_t j = 0; j < section_lines[i].size(); ++j) {
      if (j > 0) joined += '\n';
      joined += section_lines[i][j];
    }
    sections.push_back(ReadmeSection{std::move(titles[i]), std::string(trim_line_feeds(joined))});
  }
  return sections;
}

std::string directive_text(const Rule& rule) {
  std::string section_text;
  for (auto& section : readme_sections(rule)) {
    if (section.title == "Directive") {
      section_text = std::move(section.text);
      break;
    }
  }
  std::string out;
  std::string_view rest = section_text;
  while (true) {
    const std::size_t split = rest.find("\n\n");
    const std::string paragraph = reflowed(rest.substr(0, split));
    // Four line feeds in a row yield an empty paragraph between two splits; dropping it keeps the
    // separator to a single blank line.
    if (!paragraph.empty()) {
      if (!out.empty()) out += "\n\n";
      out += paragraph;
    }
    if (split == std::string_view::npos) break;
    rest.remove_prefix(split + 2);
  }
  return out;
}

}  // namespace zarvek_catalog

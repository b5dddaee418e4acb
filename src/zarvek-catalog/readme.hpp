// The structure the catalog reads out of a rule's README: its "## " sections (outside code
// fences), and the "Directive" section reflowed into plain paragraphs.
#pragma once

#include <string>
#include <vector>

#include "zarvek-catalog/rule.hpp"

namespace zarvek_catalog {

struct ReadmeSection {
  std::string title;  // after "## ", without surrounding whitespace; may be empty
  std::string text;   // the lines after the heading, without leading or trailing line feeds
  friend bool operator==(const ReadmeSection&, const ReadmeSection&) = default;
};

// The sections of the rule's README in the order of their headings; text before the first
// heading belongs to none.
std::vector<ReadmeSection> readme_sections(const Rule& rule);

// The paragraphs of the first section titled "Directive", each on one line with single spaces
// between its words, separated by a blank line; empty when there is no such section.
std::string directive_text(const Rule& rule);

}  // namespace zarvek_catalog

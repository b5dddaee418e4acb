// README sections and the directive text.
#include "zarvek-catalog/readme.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zarvek_catalog;

// The section readers are given only the README text here, so no other field of the rule is set.
Rule with_readme(std::string readme) {
  Rule rule;
  rule.readme = std::move(readme);
  return rule;
}

std::vector<std::string> titles_of(const std::string& readme) {
  std::vector<std::string> titles;
  for (const auto& section : readme_sections(with_readme(readme))) titles.push_back(section.title);
  return titles;
}

TEST(ReadmeSections, HeadingsAndTheirTexts) {
  // Covers what counts as a heading: `## ` at the very start of a line, even with an empty title.
  // `### Sub`, `##NoSpace`, an indented `##` and a bare `##` remain text.
  const std::string readme =
      "Prose before any heading.\n## Directive\n\nDo it.\n\n## Why  \nBecause.\n  \n## \n### Sub\n##NoSpace\n"
      " ## indented\n##\n";
  const auto sections = readme_sections(with_readme(readme));
  // Three, as the prose before the first heading belongs to no section and is dropped.
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0], (ReadmeSection{"Directive", "Do it."}));
  EXPECT_EQ(sections[1], (ReadmeSection{"Why", "Because.\n  "}));  // a line of spaces stays
  EXPECT_EQ(sections[2], (ReadmeSection{"", "### Sub\n##NoSpace\n ## indented\n##"}));
}

TEST(ReadmeSections, CasesOfTitlesAndText) {
  struct Case {
    std::string readme;
    std::vector<std::string> titles;
  };
  // A fence opens with three backquotes, indented or not, and a longer run closes it. Two
  // backquotes or tildes open none, and a fence left open hides every later heading.
  const std::vector<Case> cases = {
      {"", {}},
      {"no heading at all\n", {}},
      {"## A\n## A\n", {"A", "A"}},
      {"## A\n```\n## in fence\n```\n## B\n", {"A", "B"}},
      {"## A\n  ```python\n## in fence\n````\n## B\n", {"A", "B"}},
      {"## A\n~~~\n## not a fence\n~~~\n", {"A", "not a fence"}},
      {"## A\n```\n## never closed\n## still text\n", {"A"}},
      {"## A\n``\n## B\n", {"A", "B"}},
  };
  for (const auto& c : cases) EXPECT_EQ(titles_of(c.readme), c.titles) << c.readme;
}

TEST(ReadmeSections, CarriageReturnLineEndsReadLikeLineFeeds) {
  const std::string lf = "## Directive\nOne\ntwo\n\n## Why\nx\n";
  std::string crlf;
  // Both branches are made strings so that the conditional has one type.
  for (const char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(readme_sections(with_readme(crlf)), readme_sections(with_readme(lf)));
  EXPECT_EQ(readme_sections(with_readme("## E\n\n\n\n## F\n"))[0].text, "");
}

TEST(DirectiveText, Paragraphs) {
  struct Case {
    std::string readme;
    std::string directive;
  };
  // Each run of white space becomes one space and an empty line parts paragraphs, so `first
  // line\nsecond` gives `first line second`. The title must match in case, and the first Directive
  // section wins.
  const std::vector<Case> cases = {
      {"", ""},
      {"## Why\nx\n", ""},
      {"## directive\nx\n", ""},
      {"## Directive\n   \n", ""},
      {"## Directive\nfirst   line\nsecond\n\n\n\nlast\n", "first line second\n\nlast"},
      {"## Directive\na\n \nb\n", "a b"},  // a line of one space does not split
      {"## Directive\none\n## Directive\ntwo\n", "one"},
      {"## Directive\n```\n## inside\n```\n", "``` ## inside ```"},
      {"## Directive\n| A | B |\n|---|---|\n| x | y |\n\n- one\n- two\n",
       "| A | B | |---|---| | x | y |\n\n- one - two"},
      {"Intro\n## Directive\n\xC2\xA0word\xE2\x80\x83word\n", "word word"},  // Unicode white space
  };
  for (const auto& c : cases) EXPECT_EQ(directive_text(with_readme(c.readme)), c.directive) << c.readme;
}

}  // namespace

// Selectors: the grammar, every message of the catalog check, and what each kind covers.
#include "zarvek-config/selector.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_catalog.hpp"

namespace {

using namespace zarvek_config;
using config_tests::catalog;
using Kind = Selector::Kind;

// With a selector present the message is left empty and is not looked at.
struct ParseCase {
  std::string text;
  std::optional<Selector> selector;  // none: the text is refused with `message`
  std::string message;
};

// Parsing looks at the shape of the text and never at the catalog, so `ALL` passes as a family and
// is refused only by the catalog check. The words `default` and `all` must be in lower case.
// Capitals followed by one or two digits are split, `ZVSTRUC0` into `ZVSTRUC` and `0`, while three
// digits make a code that stays whole and a fourth has a message of its own. `zv001` has the shape
// of an id, and an id may hold one slash with a word on each side.
TEST(Selector, ParsesEachKindAndRefusesWithTheMessageOfItsStep) {
  const std::string not_a_selector =
      " is not a selector: use `default`, `all`, a family (`ZVSTRUC`), a code or code prefix (`ZVSTRUC001`, "
      "`ZVSTRUC0`), a rule id (`no-utils`, or `acme/no-utils` in a catalog of the project) or `tag:<tag>`";
  const std::vector<ParseCase> cases = {
      {"default", Selector{Kind::Default, "", ""}, ""},
      {"all", Selector{Kind::All, "", ""}, ""},
      {"ALL", Selector{Kind::Family, "ALL", ""}, ""},
      {"Default", std::nullopt, "`Default`" + not_a_selector},
      {"tag:size", Selector{Kind::Tag, "size", ""}, ""},
      {"tag:two-words2", Selector{Kind::Tag, "two-words2", ""}, ""},
      {"tag:", std::nullopt, "`tag:`: a tag is a kebab-case word, as in `tag:size`"},
      {"tag:Size", std::nullopt, "`tag:Size`: a tag is a kebab-case word, as in `tag:size`"},
      {"ZVSTRUC", Selector{Kind::Family, "ZVSTRUC", ""}, ""},
      {"ZV", Selector{Kind::Family, "ZV", ""}, ""},
      {"ZVSTRUC0", Selector{Kind::CodePrefix, "ZVSTRUC", "0"}, ""},
      {"ZVSTRUC00", Selector{Kind::CodePrefix, "ZVSTRUC", "00"}, ""},
      {"ZVSTRUC001", Selector{Kind::Code, "ZVSTRUC001", ""}, ""},
      {"ZVSTRUC0001", std::nullopt,
       "`ZVSTRUC0001` has more than 3 digits: a code is the letters of its family plus 3 digits"},
      {"ZVSTRUC01X", std::nullopt, "`ZVSTRUC01X`" + not_a_selector},
      {"ZVSTRUC-1", std::nullopt, "`ZVSTRUC-1`" + not_a_selector},
      {"zv001", Selector{Kind::Id, "zv001", ""}, ""},
      {"no-utils", Selector{Kind::Id, "no-utils", ""}, ""},
      {"acme/no-utils", Selector{Kind::Id, "acme/no-utils", ""}, ""},
      {"acme/no-utils/x", std::nullopt, "`acme/no-utils/x`" + not_a_selector},
      {"/no-utils", std::nullopt, "`/no-utils`" + not_a_selector},
      {"", std::nullopt, "``" + not_a_selector},
      {"Bad!", std::nullopt, "`Bad!`" + not_a_selector},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_selector(c.text);
    if (c.selector) {
      // The error is streamed only when the assertion fails, which is the only time the result
      // holds one.
      ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
      EXPECT_EQ(*parsed, *c.selector) << c.text;
    } else {
      ASSERT_FALSE(parsed.has_value()) << c.text;
      EXPECT_EQ(parsed.error(), c.message);
    }
  }
}

// Messages go from the general to the particular: `XY1` fails on its family before its digits
// count, while `ZVSTRUC9` has a known family and fails on the digits. `ZV` alone is refused,
// although a rule has a code directly under it, and `ZV0` is accepted for that same rule. A
// removed rule is refused by id, code and alias alike, with the name quoted as it was written.
TEST(Selector, CatalogCheckGivesEveryMessage) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"default", std::nullopt},
      {"all", std::nullopt},
      {"tag:size", std::nullopt},
      {"tag:style", std::nullopt},
      {"tag:nothing", "no rule has the tag `nothing`"},
      {"ZVSTRUC", std::nullopt},
      {"ACSTY", std::nullopt},
      {"ZV", "`ZV` alone selects nothing in particular: use `all` to select every rule"},
      {"AC", "`AC` alone selects nothing in particular: use `all` to select every rule"},
      {"ALL", "unknown family `ALL`"},
      {"ZVSTRUCT", "unknown family `ZVSTRUCT`"},
      {"ZVSTRUC0", std::nullopt},
      {"ZV0", std::nullopt},
      {"AC0", "no rule has a code starting with `AC0`"},
      {"ACSTY00", std::nullopt},
      {"ZVSTRUC9", "no rule has a code starting with `ZVSTRUC9`"},
      {"XY1", "unknown family `XY`"},
      {"ZVSTRUC001", std::nullopt},
      {"ZVSTRUC099", "unknown rule `ZVSTRUC099`"},
      {"no-utils", std::nullopt},
      {"utils-module", std::nullopt},
      {"acme/naming", std::nullopt},
      {"acme/no-utils", "unknown rule `acme/no-utils`"},
      {"zv001", "unknown rule `zv001`"},
      {"old-rule", "rule `old-rule` was removed and cannot be mentioned"},
      {"ZVSTRUC004", "rule `ZVSTRUC004` was removed and cannot be mentioned"},
      {"ancient", "rule `ancient` was removed and cannot be mentioned"},
  };
  for (const auto& [text, message] : cases) {
    const auto selector = parse_selector(text);
    ASSERT_TRUE(selector.has_value()) << text;
    EXPECT_EQ(check_selector(*selector, catalog()), message) << text;
    // Both routes must agree: the text variant does the parsing itself and then gives the message
    // of the catalog check.
    EXPECT_EQ(selector_text_problem(text, catalog()), message) << text;
  }
  // A text that does not parse never gets to the catalog, and the parser's message is returned
  // unchanged.
  EXPECT_EQ(selector_text_problem("tag:Size", catalog()), "`tag:Size`: a tag is a kebab-case word, as in `tag:size`");
}

// Matching does not repeat the catalog check. `ZV` covers `io-error` though it may not be written,
// removed rules are covered like others, and an unknown name covers nothing without an error, so a
// caller that wants a message has to check first. Families are compared whole: `ZV` does not take
// in `ZVSTRUC`, `ZVSTRU` covers nothing, and in `ZVLOG00` only the digits act as a prefix.
TEST(Selector, CoversTheRulesOfItsKind) {
  // which rules of the catalog each selector covers, by id in catalog order
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"default", {"file-size", "no-utils", "old-rule", "no-impl", "log-print", "io-error"}},
      {"all",
       {"file-size", "no-utils", "deep-nesting", "old-rule", "no-impl", "log-print", "log-print-v2", "io-error",
        "naming", "lonely"}},
      {"tag:logging", {"log-print"}},
      {"ZVSTRUC", {"file-size", "no-utils", "deep-nesting", "old-rule", "no-impl"}},
      {"ZVLOG", {"log-print", "log-print-v2"}},
      {"ZV", {"io-error"}},
      {"ZVSTRU", {}},
      {"ZV0", {"io-error"}},
      {"ZVLOG00", {"log-print", "log-print-v2"}},
      {"ZVSTRUC002", {"no-utils"}},
      {"utils-module", {"no-utils"}},
      {"ancient", {"old-rule"}},
      {"acme/naming", {"naming"}},
      {"unknown-rule", {}},
  };
  for (const auto& [text, expected] : cases) {
    const auto selector = parse_selector(text);
    ASSERT_TRUE(selector.has_value()) << text;
    std::vector<std::string> covered;
    for (const auto& rule : catalog().rules) {
      if (selector_matches(*selector, catalog(), rule)) covered.push_back(rule.id);
    }
    EXPECT_EQ(covered, expected) << text;
  }
}

// A text that does not parse is dropped without a report, so reporting it has to happen elsewhere.
// Positions shift as a result: `all` is third in the texts and second in the list. Duplicates
// stay, and the text is kept with each selector so that a reason can quote it as written.
TEST(Selector, ListKeepsTheTextsThatParseWithTheirText) {
  const std::vector<std::string> texts = {"no-utils", "Bad!", "all", "no-utils"};
  const auto selectors = parse_selector_list(texts);
  ASSERT_EQ(selectors.size(), 3u);
  EXPECT_EQ(selectors[0], (NamedSelector{"no-utils", Selector{Kind::Id, "no-utils", ""}}));
  EXPECT_EQ(selectors[1], (NamedSelector{"all", Selector{Kind::All, "", ""}}));
  EXPECT_EQ(selectors[2].text, "no-utils");
}

}  // namespace

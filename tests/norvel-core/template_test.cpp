// Replacement templates: parsing fragments and references, rendering with indentation, re-indenting lines.
#include "norvel-core/template.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvel-core/replacer.hpp"
#include "pattern_fixture.hpp"

namespace {

using norvel_core::FixTemplate;
using norvel_core::MetaVarExtract;
using norvel_core::NodeMatch;
using norvel_language::SupportLang;
using Kind = MetaVarExtract::Kind;

// Fragments and references alternate, beginning and ending with a fragment, so there is one more
// fragment than references. "Rename $A to $B" has two references and three fragments, the last one
// empty.
FixTemplate with_vars(std::vector<std::string> fragments, std::vector<MetaVarExtract> vars) {
  return {FixTemplate::WithMetaVar{std::move(fragments), std::move(vars)}};
}
FixTemplate textual(std::string text) { return {FixTemplate::Textual{std::move(text)}}; }

TEST(ParseFixTemplate, FragmentsAndReferences) {
  const std::vector<std::string> transformed = {"T"};
  struct Case {
    std::string text;
    FixTemplate expected;
  };
  // The number in each reference is the indentation of its line, not its column: $B in "Rename $A
  // to $B" has 0, while $BODY after four spaces has 4. A lowercase name or a bare "$$$" stays
  // plain text. Surplus sigils differ by count: "$$A" drops one, but "$$$$A" keeps the first as
  // text before a multiple reference.
  const Case cases[] = {
      {"Rename $A to $B", with_vars({"Rename ", " to ", ""}, {{Kind::Single, "A", 0}, {Kind::Single, "B", 0}})},
      {"cost: $5", with_vars({"cost: ", ""}, {{Kind::Single, "5", 0}})},
      {"price $a", textual("price $a")},
      {"no references", textual("no references")},
      {"$$A!", with_vars({"", "!"}, {{Kind::Single, "A", 0}})},
      {"f($$$ARGS)", with_vars({"f(", ")"}, {{Kind::Multiple, "ARGS", 0}})},
      {"x $$$", textual("x $$$")},
      {"$$$$A", with_vars({"$", ""}, {{Kind::Multiple, "A", 0}})},
      {"$T and $$$T", with_vars({"", " and ", ""}, {{Kind::Transformed, "T", 0}, {Kind::Multiple, "T", 0}})},
      {"if x:\n    $BODY\n  $TAIL",
       with_vars({"if x:\n    ", "\n  ", ""}, {{Kind::Single, "BODY", 4}, {Kind::Single, "TAIL", 2}})},
      {"\xC3\xA9$A\xC3\xA9", with_vars({"\xC3\xA9", "\xC3\xA9"}, {{Kind::Single, "A", 0}})},
  };
  for (const Case& c : cases)
    EXPECT_EQ(norvel_core::parse_fix_template(c.text, U'$', transformed), c.expected) << c.text;
}

TEST(ParseFixTemplate, OtherSigils) {
  // This sigil takes two bytes in UTF-8, so the fragment before it must end, and the name after it
  // begin, on whole characters.
  const auto parsed = norvel_core::parse_fix_template("a \xC2\xB5X b", U'\u00B5', {});
  EXPECT_EQ(parsed, with_vars({"a ", " b"}, {{Kind::Single, "X", 0}}));
}

// The first match of the pattern in the code, kept with its root.
struct Rendered {
  // The match's nodes refer to data this root owns, so both travel together. Being declared first,
  // the root is destroyed after the match.
  pattern_fixture::SyntaxRoot root;
  std::optional<NodeMatch> match;
};
// A pattern that matches nowhere records a test failure and returns with match empty.
Rendered match_in(SupportLang lang, const std::string& code, const std::string& pattern) {
  Rendered out{pattern_fixture::parse(lang, code), std::nullopt};
  out.match = pattern_fixture::first_match(pattern_fixture::compile(lang, pattern), out.root);
  if (!out.match) ADD_FAILURE() << "no match of " << pattern;
  return out;
}

// The list of transformed names decides how a single reference is parsed: a name in it reads the
// transformed text, any other name reads the capture.
std::string render(const std::string& text, const NodeMatch& match, std::vector<std::string> transformed = {}) {
  return norvel_core::render_template(norvel_core::parse_fix_template(text, U'$', transformed), match);
}

TEST(RenderTemplate, FillsReferencesAndRendersUnboundOnesAsNothing) {
  const auto found = match_in(SupportLang::JavaScript, "f(1, 2)", "f($A, $$$REST)");
  EXPECT_EQ(render("g($A) [$$$REST] <$NOPE> <$$$NOPE>", *found.match), "g(1) [2] <> <>");
  EXPECT_EQ(render("cost $a", *found.match), "cost $a");
}

TEST(RenderTemplate, TextualTemplateIsIndentedByTheMatchedLine) {
  // The match stands on a line indented by 4, so each template line after the first gains 4
  // spaces, the empty one included.
  const auto found = match_in(SupportLang::Python, "def f():\n    return g(x)\n", "g($A)");
  EXPECT_EQ(render("first\nsecond\n\nthird", *found.match), "first\n    second\n    \n    third");
}

TEST(RenderTemplate, MultiLineCaptureMovesToTheReferenceIndentation) {
  const std::string code =
      "class A:\n"
      "    def f(self):\n"
      "        call(\n"
      "            1,\n"
      "        )\n";
  const auto found = match_in(SupportLang::Python, code, "call($$$ARGS)");
  // The root starts at column 0, so a match on it adds no indentation of its own and the results
  // show the capture's shift alone.
  const auto root = found.root.root();
  // the capture starts on a line indented 8 spaces and its reference stands at indent 2
  NodeMatch at_top{root, {}};
  ASSERT_TRUE(norvel_core::env_bind_single(at_top.env, "CALL", found.match->node));
  ASSERT_TRUE(norvel_core::env_bind_multi(at_top.env, "ARGS", {found.match->node}));
  // The capture moves from indent 8 to 2, so its later lines lose 6 spaces: the argument goes from
  // 12 to 6 and the closing bracket from 8 to 2.
  EXPECT_EQ(render("x\n  $CALL", at_top), "x\n  call(\n      1,\n  )");
  EXPECT_EQ(render("x\n  $$$ARGS", at_top), "x\n  call(\n      1,\n  )");
  // matched on that line, every line of the result after the first gets its 8 spaces too
  EXPECT_EQ(render("x\n  $$$ARGS", *found.match), "x\n          1,");
}

TEST(RenderTemplate, TransformedTextsTakeTheReferenceIndentation) {
  const auto found = match_in(SupportLang::JavaScript, "f(1)", "f($A)");
  // Transformed texts are added to a copy of the environment, which leaves the original match as
  // it was found.
  NodeMatch with_text{found.match->node, found.match->env};
  norvel_core::env_insert_transformed(with_text.env, {norvel_core::MetaVariable::Capture{"A", true}}, "T", "one\ntwo");
  // A transformed text counts as having no indentation of its own, so its second line receives the
  // full 3 spaces of the reference.
  EXPECT_EQ(render("{\n   $T\n}", with_text, {"T"}), "{\n   one\n   two\n}");
  // a single reference reads the single capture even when a transformed text has its name
  norvel_core::env_insert_transformed(with_text.env, {norvel_core::MetaVariable::Capture{"A", true}}, "A", "text");
  EXPECT_EQ(render("$A", with_text), "1");
  EXPECT_EQ(render("$A", with_text, {"A"}), "text");
}

TEST(RenderTemplate, TabsAndDistantLineStartsGiveNoIndentation) {
  const auto tabbed = match_in(SupportLang::Python, "if x:\n\tg(x)\n", "g($A)");
  EXPECT_EQ(render("a\nb", *tabbed.match), "a\nb");
  // The match stands at byte 605, further from the line's start than the look-back reaches. The
  // spaces just before it must not be taken for indentation.
  const std::string far = "x = [" + std::string(600, ' ') + "g(1)]\n";
  const auto distant = match_in(SupportLang::Python, far, "g($A)");
  EXPECT_EQ(render("a\nb", *distant.match), "a\nb");
}

TEST(IndentationAt, CountsLeadingSpacesOfTheLineWithinTheLookBack) {
  struct Case {
    std::string text;
    std::size_t position;
    std::size_t expected;
  };
  // Only spaces before the position count, so position 0 gives 0 even in an indented line. The
  // look-back covers 512 bytes and must meet a line feed or the start of the text. From 513 it
  // reaches byte 1: in the last case that is the line feed, giving 511, while with 513 spaces it
  // is one more space, giving 0.
  const Case cases[] = {
      {"", 0, 0},
      {"    x", 4, 4},
      {"    x", 0, 0},
      {"a\n  b", 4, 2},
      {"a\n  bc", 5, 2},  // the spaces that begin the line, wherever on it the position is
      {"\t  x", 3, 0},    // a tab is an ordinary character: the line begins with none
      {"  \tx", 3, 2},
      {std::string(512, ' ') + "x", 512, 512},
      {std::string(513, ' ') + "x", 513, 0},
      {"a\n" + std::string(511, ' ') + "x", 513, 511},
  };
  for (const Case& c : cases) EXPECT_EQ(norvel_core::indentation_at(c.text, c.position), c.expected) << c.text;
}

TEST(ReindentLines, ShiftsLinesLeftOrRight) {
  struct Case {
    std::size_t target;
    std::string text;
    std::size_t current;
    std::string expected;
  };
  // Moving left takes the difference off every line that has that many spaces, the first included:
  // from 8 to 2 removes 6, so the line with only 4 stays as it is. Moving right leaves the first
  // line alone, since it follows text already in place, and pads the others, even empty ones.
  const Case cases[] = {
      {2, "single line", 8, "single line"},
      {4, "a\n    b", 4, "a\n    b"},
      {2, "        a\n        b\n    c\n\n        d", 8, "  a\n  b\n    c\n\n  d"},
      {3, "a\nb\n\nc", 0, "a\n   b\n   \n   c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(norvel_core::reindent_lines(c.target, c.text, c.current).view(), c.expected) << c.text;
  }
  // A single line needs no shifting, so the result borrows the input instead of allocating. The
  // input is a named string so that it outlives that borrowed view.
  const std::string unchanged = "one line";
  EXPECT_FALSE(norvel_core::reindent_lines(4, unchanged, 0).is_owned());
}

}  // namespace

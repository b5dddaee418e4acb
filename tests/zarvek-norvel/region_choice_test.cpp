/*
 * Checks how a text and the offsets of its hits become the few regions that are worth parsing, and
 * that parsing just those regions still gives a usable tree. choose_regions and
 * choose_comment_regions return an outcome and the regions, included_ranges turns these into
 * tree-sitter ranges, and parse_source reads the whole text through them, so that node offsets
 * stay those of the whole text. The tables compare the regions as strings; the larger tests go on
 * to parse them and look for the call at its old offset.
 */
#include "zarvek-norvel/region_choice.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include <string>
#include <vector>

#include "hit_groups_text.hpp"
#include "norvel-core/node_iteration.hpp"
#include "zarvek-norvel/language.hpp"
#include "zarvek-norvel/tree_walk.hpp"

namespace {

using norvel_language::SupportLang;
using zarvek_norvel::ParseRegion;
using zarvek_norvel::RegionChoice;
using namespace std::string_literals;

// The end of a region is exclusive, so its length is end - start. Comparing texts instead of
// offsets keeps the tables readable and shows at once which line was cut wrongly.
std::vector<std::string> texts_of(const std::string& text, const std::vector<ParseRegion>& regions) {
  std::vector<std::string> out;
  for (const ParseRegion& r : regions) out.push_back(text.substr(r.start, r.end - r.start));
  return out;
}

// The hits of a case: the offset of every "@" marker in the text (the marker stays in the text).
std::vector<std::size_t> hits_at_markers(const std::string& text) {
  std::vector<std::size_t> hits;
  // The search resumes one past each marker, so the offsets come out in ascending order and none
  // is listed twice.
  for (std::size_t i = text.find('@'); i != std::string::npos; i = text.find('@', i + 1)) hits.push_back(i);
  return hits;
}

// For TooLarge the regions are still compared, so such a row lists them. For Suspect the loop of
// this table skips the comparison, and the list is left empty.
struct ChoiceCase {
  std::string what;
  SupportLang lang;
  std::string text;
  bool narrowing;
  RegionChoice::Outcome outcome;
  std::vector<std::string> regions;
};

TEST(ChooseRegions, Table) {
  // Six lines of 12 bytes, 72 in all. Put before and after a statement, they keep its share of the
  // text below the 80 % limit; without them most of these short texts would come out as TooLarge.
  const std::string padding = "let p1 = 1;\nlet p2 = 2;\nlet p3 = 3;\nlet p4 = 4;\nlet p5 = 5;\nlet p6 = 6;\n";
  const std::string function = "function f() {\n  a();\n  b@();\n  c();\n}\n";
  // Besides its two hits this text holds traps for a scanner of braces: the template string of b
  // has a "}" at the start of a line, which must not close a block, and the first line has code
  // before the block opens. The first hit sits in show, the first statement of the inner block, so
  // its region touches the opening line and merges with it, while hide is dropped. The second hit
  // is in the header of an if, which is therefore kept whole.
  const std::string bundle =
      "/* a bundle */\nvar lib = {}; ((module) => {\n\"use strict\";\nvar a = 1;\nvar Debug;\n((Debug2) => {\n"
      "  function show(n) {\n    return con@sole.log(n);\n  }\n  function hide() {\n    return 0;\n  }\n"
      "})(Debug || (Debug = {}));\nvar b = `x${a}\n}`;\nif (typeof con@sole !== \"undefined\") {\n  hook();\n}\n"
      "module.exports = lib;\n})({ exports: lib });\n";
  // The limit is inclusive. With "+ 6" the statement has 32 of 39 bytes, about 82 %, and is
  // TooLarge; without it 28 of 35 bytes, exactly 80 %, and is accepted. Some rows expect "let p6 =
  // 6;" in front of a top-level statement that starts with a parenthesis, a plain name or
  // "switch": JavaScript can read a "(" on a new line as a call of what stands before it.
  // Statements that start with "let" or "function" stand alone. The NUL rows need the s suffix, as
  // a plain literal would end at the NUL when it becomes a std::string.
  const std::vector<ChoiceCase> cases = {
      {"the statement of the hit",
       SupportLang::JavaScript,
       padding + "let x = @1;\n" + padding,
       true,
       RegionChoice::Outcome::Regions,
       {"let x = @1;\n"}},
      {"two hits, one region",
       SupportLang::JavaScript,
       padding + "let x = @1 + @2;\n" + padding,
       true,
       RegionChoice::Outcome::Regions,
       {"let x = @1 + @2;\n"}},
      {"touching regions merge",
       SupportLang::JavaScript,
       padding + "let x = @1;\nlet y = @2;\n" + padding,
       true,
       RegionChoice::Outcome::Regions,
       {"let x = @1;\nlet y = @2;\n"}},
      {"a block narrowed to the hit's statement",
       SupportLang::JavaScript,
       padding + function + padding,
       true,
       RegionChoice::Outcome::Regions,
       {"function f() {\n", "  b@();\n", "}\n"}},
      {"narrowing not allowed",
       SupportLang::JavaScript,
       padding + function + padding,
       false,
       RegionChoice::Outcome::Regions,
       {function}},
      {"code after the opening brace keeps it whole",
       SupportLang::JavaScript,
       padding + "function f() { a();\n  b@();\n  c();\n}\n" + padding,
       true,
       RegionChoice::Outcome::Regions,
       {"function f() { a();\n  b@();\n  c();\n}\n"}},
      {"code before the closing brace keeps it whole",
       SupportLang::JavaScript,
       padding + "function f() {\n  a();\n  b@();\n  c(); }\n" + padding,
       true,
       RegionChoice::Outcome::Regions,
       {"function f() {\n  a();\n  b@();\n  c(); }\n"}},
      {"a hit in the header keeps it whole",
       SupportLang::JavaScript,
       padding + "function f@() {\n  a();\n  b();\n}\n" + padding,
       true,
       RegionChoice::Outcome::Regions,
       {"function f@() {\n  a();\n  b();\n}\n"}},
      {"over 80 %",
       SupportLang::JavaScript,
       "let x = @1 + 2 + 3 + 4 + 5 + 6;\nlet y;\n",
       true,
       RegionChoice::Outcome::TooLarge,
       {"let x = @1 + 2 + 3 + 4 + 5 + 6;\n"}},
      {"80 % exactly",
       SupportLang::JavaScript,
       "let x = @1 + 2 + 3 + 4 + 5;\nlet y;\n",
       true,
       RegionChoice::Outcome::Regions,
       {"let x = @1 + 2 + 3 + 4 + 5;\n"}},
      {"suspect", SupportLang::JavaScript, "}\nlet x = @1;\n", true, RegionChoice::Outcome::Suspect, {}},
      // the grammars end a string at a NUL byte, the scanners would not
      {"a NUL byte",
       SupportLang::JavaScript,
       padding + "let s = \"\0\";\nlet x = @1;\n"s + padding,
       true,
       RegionChoice::Outcome::Suspect,
       {}},
      {"python: a NUL byte",
       SupportLang::Python,
       "x = 1\ny = 2\nz = 3\nw = 4\ns = '\0'\nv = @5\nu = 6\nt = 7\nr = 8\nq = 9\n"s,
       true,
       RegionChoice::Outcome::Suspect,
       {}},
      {"a bundle: one statement, narrowed block by block to the statements of the hits",
       SupportLang::JavaScript,
       bundle,
       true,
       RegionChoice::Outcome::Regions,
       // touching regions merge: the function is the first statement of its block
       {"var lib = {}; ((module) => {\n",
        "var Debug;\n((Debug2) => {\n  function show(n) {\n    return con@sole.log(n);\n  }\n",
        "})(Debug || (Debug = {}));\n", "if (typeof con@sole !== \"undefined\") {\n  hook();\n}\n",
        "})({ exports: lib });\n"}},
      {"a bundle's hits in one inner statement and its header",
       SupportLang::JavaScript,
       padding + "((m) => {\n  a();\n  if (@x) {\n    b@();\n  }\n  c();\n})(1);\n" + padding,
       true,
       RegionChoice::Outcome::Regions,
       {"let p6 = 6;\n((m) => {\n", "  if (@x) {\n    b@();\n  }\n", "})(1);\n"}},
      {"an object literal's lines are no statements: the block stays whole",
       SupportLang::JavaScript,
       padding + "foo({\n  a: 1,\n  b: @2,\n  c: 3\n});\n" + padding,
       true,
       RegionChoice::Outcome::Regions,
       {"let p6 = 6;\nfoo({\n  a: 1,\n  b: @2,\n  c: 3\n});\n"}},
      {"a switch narrowed to the clause of the hit, from its label to the next",
       SupportLang::JavaScript,
       padding + "switch (v) {\n  case 1:\n    a();\n    break;\n  default:\n    b();\n    con@sole.log(2);\n}\n" +
           padding,
       true,
       RegionChoice::Outcome::Regions,
       {"let p6 = 6;\nswitch (v) {\n", "  default:\n    b();\n    con@sole.log(2);\n}\n"}},
      {"python: a form feed in the indentation",
       SupportLang::Python,
       "x = 1\ny = 2\nz = 3\nw = 4\ndef f():\n    a = 1\n\f    b = @2\n    c = 3\nv = 5\nu = 6\n",
       true,
       RegionChoice::Outcome::Regions,
       {"def f():\n", "\f    b = @2\n"}},
      {"python function narrowed",
       SupportLang::Python,
       "x = 1\ny = 2\nz = 3\nw = 4\ndef f():\n    a = 1\n    b = @2\n    c = 3\nv = 5\nu = 6\n",
       true,
       RegionChoice::Outcome::Regions,
       {"def f():\n", "    b = @2\n"}},
      {"python methods and functions within them",
       SupportLang::Python,
       "x = 1\ny = 2\nz = 3\nclass A:\n    n = 1\n    def f(self):\n        a = 1\n        def g():\n"
       "            b = @2\n            c = 3\n        return g\n    def h(self):\n        pass\n"
       "w = 4\nv = 5\nu = 6\nt = 7\ns = 8\n",
       true,
       RegionChoice::Outcome::Regions,
       {"class A:\n", "    def f(self):\n", "        def g():\n            b = @2\n"}},
      {"python statement",
       SupportLang::Python,
       "x = 1\ny = 2\nz = @3\nw = 4\nv = 5\nu = 6\n",
       true,
       RegionChoice::Outcome::Regions,
       {"z = @3\n"}},
  };
  for (const ChoiceCase& c : cases) {
    const std::vector<std::size_t> hits = hits_at_markers(c.text);
    // The markers stay in the text that is scanned. Most of them are no valid JavaScript or Python
    // where they stand, so this table compares regions and does not parse them.
    const RegionChoice choice = zarvek_norvel::choose_regions(c.text, c.lang, hits, c.narrowing);
    EXPECT_EQ(choice.outcome, c.outcome) << c.what;
    if (c.outcome == RegionChoice::Outcome::Suspect) continue;
    EXPECT_EQ(texts_of(c.text, choice.regions), c.regions) << c.what;
  }
}

// The regions that the comments at the hits are read from.
TEST(ChooseCommentRegions, Table) {
  const std::string padding = "let p1 = 1;\nlet p2 = 2;\nlet p3 = 3;\nlet p4 = 4;\nlet p5 = 5;\nlet p6 = 6;\n";
  // Seven lines of 7 bytes, 49 in all, which a narrowed region must leave out. In the first row
  // below, the kept lines are 29 + 14 = 43 of 92 bytes, about 47 %; with the body included nothing
  // would be saved.
  const std::string body = "  a();\n  b();\n  c();\n  d();\n  e();\n  f();\n  g();\n";
  struct Case {
    std::string what;
    SupportLang lang;
    std::string text;
    RegionChoice::Outcome outcome;
    std::vector<std::string> regions;
  };
  // Here a hit in a header does not keep the statement whole, as it does in choose_regions: the
  // opening line, the closing line and the statements of hits in the body are kept, and the rest
  // of the body goes. Where a statement has several blocks, the widest is the one cut, so the
  // small object literal before the function stays. An empty list of hits gives NoRegion, and
  // Python gives Suspect even for a plain statement.
  const std::vector<Case> cases = {
      {"a hit after a bundle's end: the lines before and after its body",
       SupportLang::JavaScript,
       "var lib = {}; ((module) => {\n" + body + "})(lib);\n// @\n",
       RegionChoice::Outcome::Regions,
       {"var lib = {}; ((module) => {\n", "})(lib);\n// @\n"}},
      {"hits in a header and in a body",
       SupportLang::JavaScript,
       padding + "function f(a = /*@*/ 1) {\n" + body + "  h(/*@*/);\n" + body + "}\n" + padding,
       RegionChoice::Outcome::Regions,
       {"function f(a = /*@*/ 1) {\n", "  h(/*@*/);\n", "}\n"}},
      {"narrowed block by block",
       SupportLang::JavaScript,
       padding + "function f() {\n" + body + "  if (x) {\n" + body + "    c(/*@*/);\n" + body + "  }\n}\n" + padding,
       RegionChoice::Outcome::Regions,
       {"function f() {\n", "  if (x) {\n", "    c(/*@*/);\n", "  }\n}\n"}},
      {"the widest block of the statement",
       SupportLang::JavaScript,
       padding + "let x = [{\n  a: 1,\n}, function () {\n" + body + "}]; // @\n" + padding,
       RegionChoice::Outcome::Regions,
       {"let x = [{\n  a: 1,\n}, function () {\n", "}]; // @\n"}},
      // after an expression that ends in "}", the grammar would read the "(" as a call
      {"a statement that a declaration's end lets begin with anything comes after the declaration",
       SupportLang::JavaScript,
       "x = {} // @\n" + padding + "function k() {\n" + body + "};\n(k)(/*@*/);\n" + padding,
       RegionChoice::Outcome::Regions,
       {"x = {} // @\n", "function k() {\n", "};\n(k)(/*@*/);\n"}},
      {"over 80 %",
       SupportLang::JavaScript,
       "let x = @1 + 2 + 3 + 4 + 5 + 6;\nlet y;\n",
       RegionChoice::Outcome::TooLarge,
       {"let x = @1 + 2 + 3 + 4 + 5 + 6;\n"}},
      {"no hit", SupportLang::JavaScript, padding, RegionChoice::Outcome::NoRegion, {}},
      {"suspect", SupportLang::JavaScript, "}\nlet x = @1;\n", RegionChoice::Outcome::Suspect, {}},
      {"python has no such regions",
       SupportLang::Python,
       "x = 1\ny = @2\nz = 3\nw = 4\nv = 5\nu = 6\n",
       RegionChoice::Outcome::Suspect,
       {}},
  };
  for (const Case& c : cases) {
    const std::vector<std::size_t> hits = hits_at_markers(c.text);
    const RegionChoice choice = zarvek_norvel::choose_comment_regions(c.text, c.lang, hits);
    EXPECT_EQ(choice.outcome, c.outcome) << c.what;
    // Unlike the table above, this one compares the regions for every outcome, so NoRegion and
    // Suspect must come with an empty list.
    EXPECT_EQ(texts_of(c.text, choice.regions), c.regions) << c.what;
    if (c.outcome != RegionChoice::Outcome::Regions) continue;
    // Rows that reach this point have their markers inside comments, so the text is valid
    // JavaScript and an error in the tree can only come from the way it was cut.
    const auto parsed = zarvek_norvel::parse_source(c.lang, *platform::Utf8View::validate(c.text),
                                                    zarvek_norvel::included_ranges(c.text, choice.regions));
    ASSERT_TRUE(parsed) << c.what;
    EXPECT_FALSE(ts_node_has_error(ts_tree_root_node(parsed->root.tree()))) << c.what;
  }
}

// Sixty functions nested in each other, each with a statement before and after the next: the
// regions are the lines that open and close each function and the hit's statement, and the
// region parse finds the call inside all sixty.
TEST(ChooseRegions, DeepNestingIsNarrowedToTheHitsStatement) {
  for (const SupportLang lang : {SupportLang::JavaScript, SupportLang::Python}) {
    const bool python = lang == SupportLang::Python;
    std::string text;
    const std::size_t levels = 60;
    for (std::size_t i = 0; i < levels; ++i) {
      // The JavaScript text is not indented at all, so its nesting shows in the braces alone. In
      // Python the indentation is the nesting: f0 starts at column 0, f59 at column 236, and the
      // hit at 240.
      const std::string indent(python ? 4 * i : 0, ' ');
      text += python ? indent + fmt::format("def f{}():\n", i) + indent + "    a = 1\n"
                     : fmt::format("function f{}() {{\n", i) + "let a = 1;\n";
    }
    const std::string hit = python ? std::string(4 * levels, ' ') + "print(1)\n" : "console.log(1);\n";
    text += hit;
    // Counts down from 60 to 1, from the innermost function outwards. In Python "b = 2" at 4 * i
    // spaces belongs to the body of function i - 1: the first one, at 240 spaces, follows the hit
    // inside f59. In JavaScript each turn closes one function.
    for (std::size_t i = levels; i > 0; --i) {
      text += python ? std::string(4 * i, ' ') + "b = 2\n" : "let b = 2;\n}\n";
    }
    // The offset is that of the call's name, after the indentation, whereas the region expected
    // below is the full line with its indentation and newline.
    const std::vector<std::size_t> hits = {text.find(python ? "print" : "console")};
    const RegionChoice choice = zarvek_norvel::choose_regions(text, lang, hits, true);
    ASSERT_EQ(choice.outcome, RegionChoice::Outcome::Regions);
    const std::vector<std::string> regions = texts_of(text, choice.regions);
    // The line must be a region by itself. The statements next to it, "a = 1" before and "b = 2"
    // after, are not kept, so nothing touches it that it could merge with.
    EXPECT_NE(std::find(regions.begin(), regions.end(), hit), regions.end())
        << fmt::format("{}", fmt::join(regions, "|"));
    for (const std::string& region : regions) EXPECT_EQ(region.find("a = 1"), std::string::npos) << region;
    const auto parsed = zarvek_norvel::parse_source(lang, *platform::Utf8View::validate(text),
                                                    zarvek_norvel::included_ranges(text, choice.regions));
    ASSERT_TRUE(parsed);
    EXPECT_FALSE(ts_node_has_error(ts_tree_root_node(parsed->root.tree())));
    // Counts the functions that start before the hit and end after it. A region parse that lost an
    // opening or closing line would give fewer than 60 or an error. The two node kinds are the
    // names that the JavaScript and the Python grammar use for a function, and the comparison adds
    // 1 or 0.
    std::size_t functions_around = 0;
    for (const norvel_core::Node node : norvel_core::pre_order(parsed->root.root())) {
      const std::string_view kind = ts_node_type(node.raw());
      const bool function = kind == "function_declaration" || kind == "function_definition";
      functions_around += function && ts_node_start_byte(node.raw()) < hits[0] &&
                          ts_node_end_byte(node.raw()) > hits[0];
    }
    EXPECT_EQ(functions_around, levels);
  }
}

TEST(ChooseRegions, NarrowedRegionsParseWithoutError) {
  struct Case {
    std::string text;
    std::vector<std::string> regions;
  };
  // In the first text the if block and the return are dropped, since neither holds the hit. In the
  // second, m is the first member of C, so both opening lines form one region; console.log is the
  // last statement of m, so its region runs on through the closing braces up to the call with NS.
  // "var NS;" is kept because the next line starts with a parenthesis.
  const Case cases[] = {
      {"let p1 = 1;\nlet p2 = 2;\nlet p3 = 3;\nfunction f() {\n  if (x) {\n    y();\n  }\n  console.log(z);\n"
       "  return 1;\n}\nlet p4 = 4;\nlet p5 = 5;\nlet p6 = 6;\nlet p7 = 7;\n",
       {"function f() {\n", "  console.log(z);\n", "}\n"}},
      // a bundle: the calls lie three blocks deep in one statement
      {"var lib = {}; ((module) => {\nvar a = 1;\nvar b = 2;\nvar NS;\n((NS2) => {\n  function one() {\n"
       "    return 1;\n  }\n  class C {\n    m() {\n      const v = 2;\n      console.log(v);\n    }\n  }\n"
       "})(NS || (NS = {}));\nvar c = 3;\n})(lib);\n",
       {"var lib = {}; ((module) => {\n", "var NS;\n((NS2) => {\n", "  class C {\n    m() {\n",
        "      console.log(v);\n    }\n  }\n})(NS || (NS = {}));\n", "})(lib);\n"}},
  };
  for (const Case& c : cases) {
    const std::string& text = c.text;
    // These texts carry no marker, because they have to parse without an error. The word "console"
    // occurs once in each, so the first find is the hit.
    const std::vector<std::size_t> hits = {text.find("console")};
    const RegionChoice choice = zarvek_norvel::choose_regions(text, SupportLang::JavaScript, hits, true);
    ASSERT_EQ(choice.outcome, RegionChoice::Outcome::Regions);
    EXPECT_EQ(texts_of(text, choice.regions), c.regions);
    const auto ranges = zarvek_norvel::included_ranges(text, choice.regions);
    const auto parsed =
        zarvek_norvel::parse_source(SupportLang::JavaScript, *platform::Utf8View::validate(text), ranges);
    ASSERT_TRUE(parsed);
    const TSNode root = ts_tree_root_node(parsed->root.tree());
    EXPECT_FALSE(ts_node_has_error(root)) << text;
    // the call is found at its place in the whole text
    bool found = false;
    for (const norvel_core::Node node : norvel_core::pre_order(parsed->root.root())) {
      if (std::string_view(ts_node_type(node.raw())) == "call_expression") {
        // A call of another function would not do: the bundle itself is a call expression around
        // everything. Only a call that starts at the offset of the hit counts, which also shows
        // that offsets are not shifted by the text left out.
        found = found || ts_node_start_byte(node.raw()) == hits[0];
      }
    }
    EXPECT_TRUE(found) << text;
  }
}

// Thousands of hits, each in a function of its own: the regions are joined where they lie a
// short statement apart, so that the parse is given about as many as there are groups of them;
// where the calls stand in every function, the whole text is parsed. Either way the parse costs
// no more than the whole text would, however many the hits.
TEST(ChooseRegions, ManyHitsAreJoinedIntoFewRegions) {
  struct Case {
    std::string what;
    std::size_t groups, calls_per_group, fillers_per_group;
    RegionChoice::Outcome outcome;
  };
  // Both rows have 2000 hits, 100 * 20 and 2 * 1000. In the second there are no fillers, so
  // nothing separates one calling function from the next but two short statements. The lines
  // needed there are only about two thirds of the JavaScript text, 37 of 56 bytes for f0, so they
  // would not pass the 80 % limit by themselves.
  const std::vector<Case> cases = {
      {"groups apart", 100, 20, 20, RegionChoice::Outcome::Regions},
      {"a call in every function", 2, 1000, 0, RegionChoice::Outcome::TooLarge},
  };
  for (const SupportLang lang : {SupportLang::JavaScript, SupportLang::Python}) {
    for (const Case& c : cases) {
      const std::string text =
          zarvek_norvel::testing::hit_groups_text(lang, c.groups, c.calls_per_group, c.fillers_per_group);
      const std::string call = lang == SupportLang::Python ? "print" : "console";
      std::vector<std::size_t> hits;
      for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) hits.push_back(at);
      // Guards the input: the filler functions must not contain the word searched for, or the
      // limits below would be measured against the wrong number of groups.
      ASSERT_EQ(hits.size(), c.groups * c.calls_per_group);
      const RegionChoice choice = zarvek_norvel::choose_regions(text, lang, hits, true);
      const std::string what = fmt::format("{} ({})", c.what, norvel_language::support_lang_name(lang));
      EXPECT_EQ(choice.outcome, c.outcome) << what;
      if (choice.outcome != RegionChoice::Outcome::Regions) continue;
      // About one region for each group, 101 at most here, where 2000 hits without joining would
      // give thousands.
      EXPECT_LE(choice.regions.size(), c.groups + 1) << what;
      // The cost of a parse is taken as its bytes times the weight plus the number of regions; the
      // whole text counts as one region. Both sides are products, so there is no rounding. The
      // more regions there are, the fewer bytes they may hold together: with 101 regions the
      // factor on the left is the weight plus 101, against the weight plus 1 on the right.
      EXPECT_LE(choice.total * (zarvek_norvel::kRegionParseWeight + choice.regions.size()),
                text.size() * (zarvek_norvel::kRegionParseWeight + 1))
          << what;
    }
  }
}

// The first region, bytes 0 to 3, ends just after a newline, so its end point is row 1, column 0,
// and not a column on row 0. The second, bytes 6 to 8, is the last line and has no newline, so it
// ends on its own row 2 at column 2, the number of bytes since the line began.
TEST(IncludedRanges, RowsAndTheColumnAtTheEnd) {
  const std::string text = "ab\ncd\nef";
  const std::vector<ParseRegion> regions = {{0, 3, 0, 1, std::nullopt, std::nullopt},
                                            {6, 8, 2, 2, std::nullopt, std::nullopt}};
  const auto ranges = zarvek_norvel::included_ranges(text, regions);
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].start_byte, 0u);
  EXPECT_EQ(ranges[0].end_byte, 3u);
  EXPECT_EQ(ranges[0].end_point.row, 1u);
  EXPECT_EQ(ranges[0].end_point.column, 0u);
  EXPECT_EQ(ranges[1].start_point.column, 0u);
  EXPECT_EQ(ranges[1].end_point.row, 2u);
  EXPECT_EQ(ranges[1].end_point.column, 2u);
}

// A node holds a hit if the hit is at or after its start and before its end. So 12 to 40 holds
// neither 10 nor 50, the empty span 10 to 10 holds nothing, and 10 to 11 holds 10.
TEST(TreeWalk, SkippingVisitsOnlyNodesHoldingHits) {
  EXPECT_FALSE(zarvek_norvel::holds_hit(std::vector<std::size_t>{10, 50}, 12, 40));
  EXPECT_TRUE(zarvek_norvel::holds_hit(std::vector<std::size_t>{10, 50}, 0, 60));
  EXPECT_FALSE(zarvek_norvel::holds_hit(std::vector<std::size_t>{10}, 10, 10));
  EXPECT_TRUE(zarvek_norvel::holds_hit(std::vector<std::size_t>{10}, 10, 11));

  const std::string text = "a(1);\nb(2);\nc(3);\n";
  const auto parsed = zarvek_norvel::parse_source(SupportLang::JavaScript, *platform::Utf8View::validate(text), {});
  ASSERT_TRUE(parsed);
  std::vector<std::string> visited;
  const std::vector<std::size_t> hits = {text.find('b')};
  zarvek_norvel::walk_skipping(ts_tree_root_node(parsed->root.tree()), hits, [&](TSNode node) {
    visited.push_back(std::string(ts_node_type(node)) + "@" + std::to_string(ts_node_start_byte(node)));
  });
  // The hit is at byte 6, where "b" starts. The statements of a and c are passed over with all
  // that is in them, and so is the argument list of b, which starts at byte 7. A parent is visited
  // before its child.
  EXPECT_EQ(visited,
            (std::vector<std::string>{"program@0", "expression_statement@6", "call_expression@6", "identifier@6"}));
}

}  // namespace

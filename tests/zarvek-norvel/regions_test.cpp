/*
 * Checks how source text is cut into consecutive byte ranges that can be parsed on their own, and
 * how such ranges are narrowed, merged and joined. The JavaScript and Python scanners take a text,
 * a range and a starting row, and return regions with a flag saying that the text could not be
 * followed reliably. Hand-written tables fix the expected cuts, while randomly built texts compare
 * two routes to the same answer: a fresh scan of a block against the block map or the recorded
 * lines. The last tests work on plain region lists without any scanner. Region offsets count from
 * the start of the whole text, not from the scanned range, and the helpers rely on this.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "zarvek-norvel/js_regions.hpp"
#include "zarvek-norvel/parse_region.hpp"
#include "zarvek-norvel/python_regions.hpp"

namespace {

using zarvek_norvel::js_regions;
using zarvek_norvel::JsBlocks;
using zarvek_norvel::JsDialect;
using zarvek_norvel::ParseRegion;
using zarvek_norvel::python_regions;
using zarvek_norvel::RegionScan;

// The texts of the regions, so that a case reads as the statements it expects.
std::vector<std::string> region_texts(const std::string& text, const RegionScan& scan) {
  // Region offsets are absolute, so they index the text directly, even where a scan began past its
  // first byte.
  std::vector<std::string> texts;
  for (const ParseRegion& r : scan.regions) texts.push_back(text.substr(r.start, r.end - r.start));
  return texts;
}

// Tiling means that the first region starts at the range's start, the last ends at its end, and
// each begins at the byte and row where the one before it stopped. Ends are exclusive: a region
// holding "let a = 1;\n" from row 0 has end_row 1, which is the next region's start_row. An empty
// list fails at the assertion, before front() and back() would be called on it.
void expect_tiling(const RegionScan& scan, std::size_t start, std::size_t end) {
  ASSERT_FALSE(scan.regions.empty());
  EXPECT_EQ(scan.regions.front().start, start);
  EXPECT_EQ(scan.regions.back().end, end);
  for (std::size_t i = 1; i < scan.regions.size(); ++i) {
    EXPECT_EQ(scan.regions[i].start, scan.regions[i - 1].end);
    EXPECT_EQ(scan.regions[i].start_row, scan.regions[i - 1].end_row);
  }
}

// One row of a table. Since the whole text is scanned, the expected regions joined together must
// give the text back byte for byte, including comments and blank space between statements.
struct RegionCase {
  std::string what;
  std::string text;
  std::vector<std::string> regions;
  bool suspect;
};

// Covers the scan that is not nested, where a cut needs two things: the text before it has
// provably ended a statement, and a line at column 0 starts a new one.
TEST(JsRegions, TopLevelStatements) {
  // A plain call starts no region after another call, so "f();\ng();\n" stays whole, but it does
  // after the "}" of a function declaration. Without a semicolon "let a = 1\nlet b = 2\n" is not
  // cut either, as nothing proves that the first line ended. Cases with a brace inside a regular
  // expression, string, template or comment would lose count of the open brackets if that text
  // were read as code. A suspect scan may still return several regions, as for a text that begins
  // with "}".
  const std::vector<RegionCase> cases = {
      {"two let lines", "let a = 1;\nlet b = 2;\n", {"let a = 1;\n", "let b = 2;\n"}, false},
      {"plain calls stay together", "f();\ng();\n", {"f();\ng();\n"}, false},
      {"let after a line ending in +", "x = a +\nlet\n", {"x = a +\nlet\n"}, false},
      {"function then a word", "function f() {\n  a();\n}\ng();\n", {"function f() {\n  a();\n}\n", "g();\n"}, false},
      {"a parenthesised line may call the function read as an expression",
       "function f() {\n  a();\n}\n(g)();\n",
       {"function f() {\n  a();\n}\n(g)();\n"},
       false},
      {"function closed by };",
       "function f() {\n  a();\n};\n(g)();\n",
       {"function f() {\n  a();\n};\n", "(g)();\n"},
       false},
      {"if statement stays one", "if (x) {\n  a();\n}\n(g)();\n", {"if (x) {\n  a();\n}\n(g)();\n"}, false},
      {"decorator and class", "@dec\nclass A {}\n", {"@dec\nclass A {}\n"}, false},
      {"two decorators and class", "let a;\n@one\n@two\nclass A {}\n", {"let a;\n", "@one\n@two\nclass A {}\n"}, false},
      {"export default function is a declaration",
       "export default function f() {\n}\nx();\n",
       {"export default function f() {\n}\n", "x();\n"},
       false},
      {"an anonymous default export is an expression that the next line may call",
       "export default function () {\n}\n(x);\nlet a;\n",
       {"export default function () {\n}\n(x);\n", "let a;\n"},
       false},
      {"so is an anonymous class",
       "export default class extends B {\n}\n(x);\n",
       {"export default class extends B {\n}\n(x);\n"},
       false},
      {"export const is not", "export const f = () => {\n};\nx();\n", {"export const f = () => {\n};\nx();\n"}, false},
      {"division after identifier", "let a = b / c / d;\nlet e;\n", {"let a = b / c / d;\n", "let e;\n"}, false},
      {"brace in a regex after =", "let a = /}/;\nlet b;\n", {"let a = /}/;\n", "let b;\n"}, false},
      {"brace in a regex after return",
       "let f = () => { return /}/; };\nlet b;\n",
       {"let f = () => { return /}/; };\n", "let b;\n"},
       false},
      {"slash in a regex class", "let a = /[/}]/;\nlet b;\n", {"let a = /[/}]/;\n", "let b;\n"}, false},
      {"template with object and nested template",
       "let a = `x${ {k: `y${1}`} }z`;\nlet b;\n",
       {"let a = `x${ {k: `y${1}`} }z`;\n", "let b;\n"},
       false},
      {"first byte a closing brace", "}\nlet a;\n", {"}\n", "let a;\n"}, true},
      {"ends in a block comment", "let a;\n/* open", {"let a;\n/* open"}, true},
      {"ends in a template", "let a = `open", {"let a = `open"}, true},
      {"ends in a one-line string", "let a = 'open", {"let a = 'open"}, false},
      {"open bracket", "let a = (1;\nlet b;\n", {"let a = (1;\nlet b;\n"}, true},
      {"shebang line is a comment", "#!/usr/bin/env node {\nlet a;\n", {"#!/usr/bin/env node {\n", "let a;\n"}, false},
      {"a comment line opens nothing",
       "function f() {\n}\n// c\nx();\n",
       {"function f() {\n}\n// c\n", "x();\n"},
       false},
      {"statement words only at the line start", "f(); let a;\nlet b;\n", {"f(); let a;\n", "let b;\n"}, false},
      {"a let inside braces is no statement", "let o = {\nlet: 1\n};\n", {"let o = {\nlet: 1\n};\n"}, false},
      // what the grammars read as a line's end, as white space, as a comment
      {"a line comment ends at a carriage return",
       "// \rfunction g() {\nvar b;\n// \r}\nlet c;\n",
       {"// \rfunction g() {\nvar b;\n// \r}\n", "let c;\n"},
       false},
      {"a line comment ends at a line separator",
       "// \xE2\x80\xA8"
       "function g() {\nvar b;\n//\xE2\x80\xA9}\nlet c;\n",
       {"// \xE2\x80\xA8"
        "function g() {\nvar b;\n//\xE2\x80\xA9}\n",
        "let c;\n"},
       false},
      {"a hash-bang line goes on past a carriage return", "#!node\r{\nlet a;\n", {"#!node\r{\n", "let a;\n"}, false},
      {"a vertical tab is white space", "x =\v\nfunction f() {\n}\n", {"x =\v\nfunction f() {\n}\n"}, false},
      {"a no-break space is white space",
       "x =\xC2\xA0\nfunction f() {\n}\n",
       {"x =\xC2\xA0\nfunction f() {\n}\n"},
       false},
      {"a backslash before a carriage return and a line feed continues a string",
       "let a = '\\\r\n{';\nlet b;\n",
       {"let a = '\\\r\n{';\n", "let b;\n"},
       false},
      {"an escape in a regular expression does not take the line feed",
       "let a = /x\\\n}/;\nlet b;\n",
       {"let a = /x\\\n}/;\n", "let b;\n"},
       true},
      {"an HTML comment opener is suspect", "let a;\n<!-- {\nlet b;\n", {"let a;\n<!-- {\nlet b;\n"}, true},
      {"an HTML comment closer is suspect", "let a = b-->c;\nlet b;\n", {"let a = b-->c;\n", "let b;\n"}, true},
      // a cut only where the text before proves a statement ended
      {"no semicolon proves no end", "let a = 1\nlet b = 2\n", {"let a = 1\nlet b = 2\n"}, false},
      {"after an object's brace", "x = {}\nfunction f() {\n}\n", {"x = {}\n", "function f() {\n}\n"}, false},
      {"comments before the first statement", "// a\n/* b */\nlet a;\n", {"// a\n/* b */\n", "let a;\n"}, false},
      {"a label", "l:\nfunction f() {\n}\n", {"l:\nfunction f() {\n}\n"}, false},
      // a bracket of another kind than the one it closes
      {"a parenthesis closed by a brace",
       "function k() {\n  (}\n  a();\n}\nlet b;\n",
       {"function k() {\n  (}\n  a();\n}\n", "let b;\n"},
       true},
      {"a bracket closed by a brace", "let a = [};\nlet b;\n", {"let a = [};\n", "let b;\n"}, true},
      {"a parenthesis closed by a bracket", "let a = (];\nlet b;\n", {"let a = (];\n", "let b;\n"}, true},
      {"a substitution closed by a parenthesis", "let a = `${)`;\nlet b;\n", {"let a = `${)`;\nlet b;\n"}, true},
  };
  for (const RegionCase& c : cases) {
    // The arguments are the text, the start and end of the range, the row of its first byte,
    // whether it is the inside of a block, and the dialect.
    const RegionScan scan = js_regions(c.text, 0, c.text.size(), 0, false, JsDialect::JavaScript);
    EXPECT_EQ(region_texts(c.text, scan), c.regions) << c.what;
    EXPECT_EQ(scan.suspect, c.suspect) << c.what;
    expect_tiling(scan, 0, c.text.size());
  }
}

// A line that ends in a keyword taking an operand goes on into the next line: the function or
// class there is that operand, and no region starts at it.
TEST(JsRegions, NoRegionStartsAfterAKeywordThatTakesAnOperand) {
  // Each entry leaves a construct open at the end of its line: an operator or keyword that wants
  // an operand, a statement that wants its body, or a label. The list holds literals, and the loop
  // variable turns each one into a std::string so that it can be concatenated below.
  for (const std::string before :
       {"x = typeof", "x = void", "x = delete", "x = new", "x = a in", "x = a instanceof", "throw", "if (a) f(); else",
        "do", "return", "x = yield", "x = await", "class A extends", "x = a +", "l:"}) {
    for (const std::string declaration : {"function g() {\n  a();\n}\n", "class K {\n  m() {}\n}\n"}) {
      // The closing "let b;" shows that the scan finds its footing again. The function or class
      // joins the line above, yet its final "}" still counts as an end, so exactly two regions
      // come out.
      const std::string text = before + "\n" + declaration + "let b;\n";
      const RegionScan scan = js_regions(text, 0, text.size(), 0, false, JsDialect::JavaScript);
      EXPECT_EQ(region_texts(text, scan), (std::vector<std::string>{before + "\n" + declaration, "let b;\n"}))
          << before;
      EXPECT_FALSE(scan.suspect) << before;
    }
  }
}

// JSX text, attribute strings and elements are no code: no cut within them, and what looks like
// a string, a template or a comment there opens nothing. The tests of the text's language: `<`
// where an expression may start opens an element in JavaScript and TSX, not in TypeScript.
TEST(JsRegions, JsxIsFollowedToTheEndOfItsOutermostElement) {
  // Like the plain table row, with a dialect at the end. Its default lets the rows for JavaScript
  // leave it out, so only those for TSX or TypeScript name one.
  struct JsxCase {
    std::string what;
    std::string text;
    std::vector<std::string> regions;
    bool suspect;
    JsDialect dialect = JsDialect::JavaScript;
  };
  // The same text can appear under two dialects. In "let a = <T>`;\nlet x;\n`;\nlet b;\n"
  // TypeScript reads <T> as a type assertion, so the backticks hold a template and the cut falls
  // before "let b". JavaScript reads <T> as an element that is not closed, so everything after it
  // is element text: one region, marked suspect. Where a "<" cannot be told apart, as after the
  // word "of", the flag is raised even if the cuts come out as expected.
  const std::vector<JsxCase> cases = {
      {"text that reads as statements",
       "let a = <div>\n  hello;\nfunction g() {}\n</div>;\nlet b;\n",
       {"let a = <div>\n  hello;\nfunction g() {}\n</div>;\n", "let b;\n"},
       false},
      {"an expression in braces in the text",
       "let a = <div>\n  {x}\nasync function g() {}\n</div>;\nlet b;\n",
       {"let a = <div>\n  {x}\nasync function g() {}\n</div>;\n", "let b;\n"},
       false},
      {"a backtick in the text opens no template",
       "var a = <p>`</p>;\nvar t = `\nx;\nfunction y() { console.log(1) }\n`;\nvar b = <p>`</p>;\n",
       {"var a = <p>`</p>;\n", "var t = `\nx;\nfunction y() { console.log(1) }\n`;\n", "var b = <p>`</p>;\n"},
       false},
      {"quotes, slashes and brackets in the text",
       "let a = <p>don't // ( /* [</p>;\nlet b;\n",
       {"let a = <p>don't // ( /* [</p>;\n", "let b;\n"},
       false},
      {"attribute strings, expressions, elements and comments in a tag",
       "let a = <a b=\"}\" c='{\n' d={{e: `}`}} f=<g/> // >\n  /* > */ {...h} i-j k:l />;\nlet b;\n",
       {"let a = <a b=\"}\" c='{\n' d={{e: `}`}} f=<g/> // >\n  /* > */ {...h} i-j k:l />;\n", "let b;\n"},
       false},
      {"a backslash escapes nothing in an attribute string",
       "let a = <a b=\"\\\">;\nlet x;\n</a>;\nlet c;\n",
       {"let a = <a b=\"\\\">;\nlet x;\n</a>;\n", "let c;\n"},
       false},
      {"nested elements and fragments",
       "let a = <>\n<b.c>\n<d></d>\nlet x;\n</b.c>\n</>;\nlet b;\n",
       {"let a = <>\n<b.c>\n<d></d>\nlet x;\n</b.c>\n</>;\n", "let b;\n"},
       false},
      {"an element in an expression in an element",
       "let a = <a>{b && <c>\nlet x;\n</c>}</a>;\nlet b;\n",
       {"let a = <a>{b && <c>\nlet x;\n</c>}</a>;\n", "let b;\n"},
       false},
      {"elements in templates and templates in elements",
       "let a = `${<a>`</a>}`;\nlet b = <a>{`}`}</a>;\nlet c;\n",
       {"let a = `${<a>`</a>}`;\n", "let b = <a>{`}`}</a>;\n", "let c;\n"},
       false},
      {"after the header of an if",
       "if (a) <p>;\nlet x;\n</p>;\nlet b;\n",
       {"if (a) <p>;\nlet x;\n</p>;\n", "let b;\n"},
       false},
      {"after return and an arrow",
       "let f = () => <p>;\nlet x;\n</p>;\nfunction g() {\n  return <p>;</p>;\n}\n",
       {"let f = () => <p>;\nlet x;\n</p>;\n", "function g() {\n  return <p>;</p>;\n}\n"},
       false},
      {"type arguments of a tag",
       "let a = <List<Item> b=\"1\">;</List>;\nlet b;\n",
       {"let a = <List<Item> b=\"1\">;</List>;\n", "let b;\n"},
       false},
      {"comparisons and shifts open no element",
       "let a = b < c;\nlet d = e << f;\nlet g = (h) < i;\nlet j = k++ < l;\nlet p;\n",
       {"let a = b < c;\n", "let d = e << f;\n", "let g = (h) < i;\n", "let j = k++ < l;\n", "let p;\n"},
       false},
      {"a comparison after a non-null assertion opens no element",
       "let m = n! < o;\nlet p;\n",
       {"let m = n! < o;\n", "let p;\n"},
       false,
       JsDialect::Tsx},
      // "!" in JavaScript and "++" after an operator are prefix: an element follows
      {"an element after a prefix operator",
       "let m = !<a>`</a>;\nlet n = ++<a>`</a>;\nlet p;\n",
       {"let m = !<a>`</a>;\n", "let n = ++<a>`</a>;\n", "let p;\n"},
       false},
      // where the text does not prove whether an element or a comparison follows, the scan gives up
      {"after a word that may be a name", "let m = of < o;\nlet p;\n", {"let m = of < o;\n", "let p;\n"}, true},
      {"after a word that takes no expression as a keyword, or a property after a name ending in a digit",
       "let m = type < o;\nlet n = a_1.in < o;\nlet p;\n",
       {"let m = type < o;\n", "let n = a_1.in < o;\n", "let p;\n"},
       false},
      {"after a postfix operator on a line of its own",
       "let m = a\n++ < o;\nlet p;\n",
       {"let m = a\n++ < o;\n", "let p;\n"},
       true},
      // what the scanner does not follow as the grammar does
      {"an element that does not close", "let a = <div>\nlet b;\n", {"let a = <div>\nlet b;\n"}, true},
      {"a generic arrow function with a comma",
       "let f = <T,>(x: T) => x;\nlet g;\n",
       {"let f = <T,>(x: T) => x;\nlet g;\n"},
       true},
      {"a generic arrow function with a constraint",
       "let f = <T extends U>(x: T) => x;\nlet g;\n",
       {"let f = <T extends U>(x: T) => x;\nlet g;\n"},
       true},
      {"type arguments other than names",
       "let a = <A<{b: 1}> />;\nlet b;\n",
       {"let a = <A<{b: 1}> />;\n", "let b;\n"},
       true},
      // TypeScript
      {"a type assertion is code",
       "let a = <T>`;\nlet x;\n`;\nlet b;\n",
       {"let a = <T>`;\nlet x;\n`;\n", "let b;\n"},
       false,
       JsDialect::TypeScript},
      {"the same as an element", "let a = <T>`;\nlet x;\n`;\nlet b;\n", {"let a = <T>`;\nlet x;\n`;\nlet b;\n"}, true},
      // after a word that an expression may follow
      {"an element after export default",
       "export default <p>`</p>;\nlet b;\n",
       {"export default <p>`</p>;\n", "let b;\n"},
       false},
      {"type parameters of a function type after extends",
       "type F<T> = T extends <U>(x: U) => `;\nlet x;\n` ? 1 : 2;\nlet b;\n",
       {"type F<T> = T extends <U>(x: U) => `;\nlet x;\n` ? 1 : 2;\n", "let b;\n"},
       false,
       JsDialect::Tsx},
  };
  for (const JsxCase& c : cases) {
    // The dialect comes from the row, since it decides whether "<" may open an element at all.
    const RegionScan scan = js_regions(c.text, 0, c.text.size(), 0, false, c.dialect);
    EXPECT_EQ(region_texts(c.text, scan), c.regions) << c.what;
    EXPECT_EQ(scan.suspect, c.suspect) << c.what;
    // Tiling is also required of the suspect rows: a scan that gives up must still account for the
    // whole range.
    expect_tiling(scan, 0, c.text.size());
  }
}

// A function or class declaration ends at its own body, and only when the next line cannot go on
// with it read as an expression.
TEST(JsRegions, ADeclarationEndsOnlyAtItsOwnBody) {
  // Most rows put a second construct after a declaration on the same line, so the last "}" is not
  // the declaration's own. In "function k(){}x=function g(){}\n(x);\n" that brace closes a
  // function expression which "(x)" calls, so a cut there would split one statement in two. Each
  // of those rows ends in "let b;" to show that the next provable end is still found.
  const std::vector<RegionCase> cases = {
      {"a function expression after a declaration on its line",
       "function k(){}x=function g(){}\n(x);\nlet b;\n",
       {"function k(){}x=function g(){}\n(x);\n", "let b;\n"},
       false},
      {"after a space",
       "class Q {} x = function g(){}\n(x);\nlet b;\n",
       {"class Q {} x = function g(){}\n(x);\n", "let b;\n"},
       false},
      {"after a carriage return",
       "function k(){}\rx = function g(){}\n(x);\nlet b;\n",
       {"function k(){}\rx = function g(){}\n(x);\n", "let b;\n"},
       false},
      {"after a line separator",
       "function k(){}\xE2\x80\xA8x = function g(){}\n(x);\nlet b;\n",
       {"function k(){}\xE2\x80\xA8x = function g(){}\n(x);\n", "let b;\n"},
       false},
      {"an anonymous default export after a declaration on its line",
       "function k(){} export default function () {}\n(x);\nlet b;\n",
       {"function k(){} export default function () {}\n(x);\n", "let b;\n"},
       false},
      {"a do loop after a declaration on its line",
       "function k(){} do {}\nwhile (0);\nlet b;\n",
       {"function k(){} do {}\nwhile (0);\n", "let b;\n"},
       false},
      {"a return type's braces are not the body",
       "function f(): {a: 1} {\n}\nx;\nlet b;\n",
       {"function f(): {a: 1} {\n}\nx;\n", "let b;\n"},
       false},
      {"a function that begins where no end is proved is an operand",
       "  do\nfunction g() {\n}\nwhile (0);\nlet b;\n",
       {"  do\nfunction g() {\n}\nwhile (0);\n", "let b;\n"},
       false},
      {"so is a decorated class",
       "  do\n@d\nclass A {\n}\nwhile (0);\nlet b;\n",
       {"  do\n@d\nclass A {\n}\nwhile (0);\n", "let b;\n"},
       false},
      {"decorators after a proved end",
       "let a;\n@d\n@e\nclass A {\n}\nx;\n",
       {"let a;\n", "@d\n@e\nclass A {\n}\n", "x;\n"},
       false},
  };
  for (const RegionCase& c : cases) {
    const RegionScan scan = js_regions(c.text, 0, c.text.size(), 0, false, JsDialect::JavaScript);
    EXPECT_EQ(region_texts(c.text, scan), c.regions) << c.what;
    EXPECT_EQ(scan.suspect, c.suspect) << c.what;
  }
  // The line after the body: whether a cut is made before it after the "}", and after a ";"
  // there. A word that joins nothing, or anything after a ";", ends the declaration; a line that
  // starts with white space (of the grammars) is no column-0 line.
  struct Line {
    // The text placed on the line after the declaration, without its line feed.
    std::string text;
    // Expected when the line directly follows the declaration's "}". It is false for a line that
    // could carry on an expression, such as ".x;" or "(x);".
    bool cut_after_brace;
    // Expected when a ";" stands after the "}". Nothing can continue past it, so only lines
    // starting with white space stay joined.
    bool cut_after_semicolon;
  };
  // Three groups. Lines that begin with an operator, a bracket or a template are cut only after a
  // semicolon. Lines that begin with a no-break space or a line separator are never cut, since
  // their first character is white space and they do not begin at column 0. Lines that begin with
  // an unrelated word or a decorator are cut both ways. The row with "in" and a no-break space
  // shows that the space ends the word, so it is still the operator.
  const std::vector<Line> lines = {{".x;", false, true},
                                   {"?.x;", false, true},
                                   {", x;", false, true},
                                   {"? a : b;", false, true},
                                   {"* 2;", false, true},
                                   {"&& x;", false, true},
                                   {"in x;", false, true},
                                   {"instanceof X;", false, true},
                                   {"as X;", false, true},
                                   {"satisfies X;", false, true},
                                   {"(x);", false, true},
                                   {"[0];", false, true},
                                   {"`t`;", false, true},
                                   {"+1;", false, true},
                                   {"in\xC2\xA0x;", false, true},
                                   {"\xC2\xA0.x;", false, false},
                                   {"\xE2\x80\xA8.x;", false, false},
                                   {"x;", true, true},
                                   {"@d class A {}", true, true},
                                   {"let y;", true, true}};
  // Two declarations, twenty lines and two endings give eighty scans, so a rule that holds for
  // functions is also checked for classes.
  for (const std::string declaration : {"function g() {\n}", "class K {\n}"}) {
    for (const Line& line : lines) {
      for (const bool semicolon : {false, true}) {
        // The two variants differ only in the ";" after the closing brace. For ".x;" they are
        // "function g() {\n}\n.x;\n" and "function g() {\n};\n.x;\n", the first expected whole and
        // the second cut.
        const std::string text = declaration + (semicolon ? ";\n" : "\n") + line.text + "\n";
        const bool cut = semicolon ? line.cut_after_semicolon : line.cut_after_brace;
        const RegionScan scan = js_regions(text, 0, text.size(), 0, false, JsDialect::JavaScript);
        // The text holds just the declaration and one more line, so the count alone tells where
        // the cut is: two regions can only be those two parts.
        EXPECT_EQ(scan.regions.size(), cut ? 2u : 1u) << text;
        EXPECT_FALSE(scan.suspect) << text;
      }
    }
  }
}

// A "/" after the header of an `if`, `for`, `while` or `with` opens a regular expression.
TEST(JsRegions, ARegularExpressionAfterAControlHeader) {
  // The backticks are arranged so that a wrong reading would stay balanced. If the first "/"
  // divided, the backtick after it would open a template that closes at "let t = `", the text "let
  // x;" would become code, and the backtick in the comment would close a second template. The
  // mistake would then show as a cut before "let x;" and not as an unclosed template.
  const std::string text = "if (a) /`/.test(s);\nlet t = `;\nlet x;\n`;\n// `\nlet b;\n";
  const RegionScan scan = js_regions(text, 0, text.size(), 0, false, JsDialect::JavaScript);
  // "let x;" has to stay inside the template of the second region, and the comment line goes with
  // the statement before it.
  EXPECT_EQ(region_texts(text, scan),
            (std::vector<std::string>{"if (a) /`/.test(s);\n", "let t = `;\nlet x;\n`;\n// `\n", "let b;\n"}));
  EXPECT_FALSE(scan.suspect);
}

// A "/" after a spread's "..." or after a "/" that divides opens a regular expression; after the
// "/" that ends one it divides.
TEST(JsRegions, ARegularExpressionAfterASpreadOrADivision) {
  // The number is the count of regions expected. In "x = [.../'/];" a dividing "/" would let the
  // quote open a string that swallows "];", leaving the bracket open and no end before "let b;",
  // so two regions prove the regular expression. In "x = 1./'/;" the "/" does divide, the quote
  // opens a string over the semicolon, and a single region is right.
  for (const auto& [text, regions] : std::vector<std::pair<std::string, std::size_t>>{
           {"x = [.../'/];\nlet b;\n", 2},
           {"f(.../'/);\nlet b;\n", 2},
           {"x = a / /'/.source;\nlet b;\n", 2},
           {"x = /a/ / '/';\nlet b;\n", 2},
           // a number's "." is no spread: "/" divides, and "'/'" is a string
           {"x = 1./'/'.length;\nlet b;\n", 2},
           {"x = 1./'/;\nlet b;\n", 1},
       }) {
    const RegionScan scan = js_regions(text, 0, text.size(), 0, false, JsDialect::JavaScript);
    EXPECT_EQ(scan.regions.size(), regions) << text;
    // The flag stays down in the last row too, although its string is cut off by the line feed: an
    // unclosed one-line string does not make a JavaScript scan suspect.
    EXPECT_FALSE(scan.suspect) << text;
  }
}

// Fixes where a recorded body begins and ends, and how rows are counted at the borders of regions.
TEST(JsRegions, BodiesAndRows) {
  const std::string text = "function f() {\n  a();\n}\ng();\n";
  const RegionScan scan = js_regions(text, 0, text.size(), 0, false, JsDialect::JavaScript);
  ASSERT_EQ(scan.regions.size(), 2u);
  // An assertion and not an expectation, because the optional is dereferenced right after it.
  ASSERT_TRUE(scan.regions[0].body);
  // The body is a pair of offsets, start and exclusive end. It runs from the opening "{" to the
  // beginning of the line that holds the closing "}", so that brace lies outside it.
  EXPECT_EQ(text.substr(scan.regions[0].body->first, scan.regions[0].body->second - scan.regions[0].body->first),
            "{\n  a();\n");
  // A region without a declaration, here the call "g();", records no body.
  EXPECT_FALSE(scan.regions[1].body);
  EXPECT_EQ(scan.regions[0].start_row, 0u);
  // The function fills rows 0 to 2. Its end offset lies just past the line feed, which is the
  // start of row 3, so the end row is 3.
  EXPECT_EQ(scan.regions[0].end_row, 3u);
  EXPECT_EQ(scan.regions[1].end_row, 4u);
}

// The rows of every region are those of its offsets, whatever mode the line feeds before it are
// read in: a template, a string cut by a line feed, comments, names, spaces and JSX text.
TEST(JsRegions, RowsCountEveryLineFeed) {
  // Each text puts line feeds in places that are consumed in different ways, because a single one
  // missed there would shift the rows of all later regions.
  const std::vector<std::string> texts = {
      "let a = `\n\nx\n  \n`;\nlet b;\n",
      "let a = `${b}\n`;\nlet c = '\nlet d;\n",
      "let a = 1; // c\n// d\n\nlet b = 2; /* x\n\n y */\nlet c;\n",
      "let name;\nlet other_name;   \n\t\n  let x;\n",
      "let a = <p>\n text\n\n</p>;\nlet b;\n",
      "let a = /x/\nlet b = \"\\\n\";\nlet c;\n",
  };
  // Computes the row independently of the scanner, as the number of line feeds before the offset.
  // This matches the reported rows because the scans below start at offset 0 with row 0.
  const auto row_of = [](const std::string& text, std::size_t offset) {
    return static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
  };
  for (const std::string& text : texts) {
    for (const bool nested : {false, true}) {
      const RegionScan scan = js_regions(text, 0, text.size(), 0, nested, JsDialect::JavaScript);
      // At least two regions are needed, or no region would begin after the line feeds being
      // tested and the row checks would prove little.
      EXPECT_GT(scan.regions.size(), 1u) << text;
      for (const ParseRegion& region : scan.regions) {
        EXPECT_EQ(region.start_row, row_of(text, region.start)) << text << " at " << region.start;
        EXPECT_EQ(region.end_row, row_of(text, region.end)) << text << " at " << region.end;
      }
    }
  }
}

// Covers the scan of a block's inside, where statements are indented and a line may start a region
// at any depth of white space.
TEST(JsRegions, NestedStatements) {
  // Nested scans cut more freely: "  a();\n  b();\n" gives two regions, where the same calls at
  // top level stay together. Words that continue a statement after "}", such as else, catch,
  // finally and the while of a do, still do not cut, and neither does a line starting with a
  // parenthesis or a quote. From a case or default label the region runs to the next label, so
  // "b();" and "c();" under default stay in one piece. A member named default falls under the same
  // rule and takes the following member with it.
  const std::vector<RegionCase> cases = {
      {"two statements", "  a();\n  b();\n", {"  a();\n", "  b();\n"}, false},
      {"else after a closing brace", "  if (x) {\n  }\n  else {\n  }\n", {"  if (x) {\n  }\n  else {\n  }\n"}, false},
      {"catch after a closing brace",
       "  try {\n  }\n  catch (e) {\n  }\n",
       {"  try {\n  }\n  catch (e) {\n  }\n"},
       false},
      {"while after do", "  do {\n  }\n  while (x);\n", {"  do {\n  }\n  while (x);\n"}, false},
      {"finally", "  try {\n  }\n  finally {\n  }\n", {"  try {\n  }\n  finally {\n  }\n"}, false},
      {"closing brace line", "  a();\n  }\n", {"  a();\n  }\n"}, true},
      {"parenthesis line", "  a();\n  (b)();\n", {"  a();\n  (b)();\n"}, false},
      {"quote line", "  a();\n  'use strict';\n", {"  a();\n  'use strict';\n"}, false},
      {"private name line", "  a;\n  #b = 1;\n", {"  a;\n", "  #b = 1;\n"}, false},
      {"a switch body: a region from one label to the next",
       "  case 1:\n    a();\n    break;\n  default:\n    b();\n    c();\n",
       {"  case 1:\n    a();\n    break;\n", "  default:\n    b();\n    c();\n"},
       false},
      {"a label after a label", "  case 1:\n  case 2:\n    a();\n", {"  case 1:\n", "  case 2:\n    a();\n"}, false},
      {"a no-break space starts no word", "  a = {}\n  \xC2\xA0.x;\n", {"  a = {}\n  \xC2\xA0.x;\n"}, false},
      {"a word ends at a no-break space",
       "  a = {}\n  in\xC2\xA0"
       "b;\n",
       {"  a = {}\n  in\xC2\xA0"
        "b;\n"},
       false},
      {"JSX text",
       "  a = <p>\n  hello;\n  b();\n  </p>;\n  c();\n",
       {"  a = <p>\n  hello;\n  b();\n  </p>;\n", "  c();\n"},
       false},
      {"a member named default widens the regions after it",
       "  a() {\n  }\n  default() {\n  }\n  b() {\n  }\n",
       {"  a() {\n  }\n", "  default() {\n  }\n  b() {\n  }\n"},
       false},
  };
  for (const RegionCase& c : cases) {
    // Starting at row 5 shows that rows are counted on from the given row and not from zero.
    const RegionScan scan = js_regions(c.text, 0, c.text.size(), 5, true, JsDialect::JavaScript);
    EXPECT_EQ(region_texts(c.text, scan), c.regions) << c.what;
    EXPECT_EQ(scan.suspect, c.suspect) << c.what;
    expect_tiling(scan, 0, c.text.size());
    // Bodies are recorded only by the scan that is not nested, so even the member functions in
    // this table have none.
    for (const ParseRegion& r : scan.regions) EXPECT_FALSE(r.body) << c.what;
    // The first region always begins at the start of the range, so it must carry the row that was
    // passed in.
    EXPECT_EQ(scan.regions.front().start_row, 5u) << c.what;
  }
}

// The block found around the "@" markers: its text from "{" to "}", or "" for none.
TEST(JsRegions, EnclosingBlockOfHits) {
  // A text with one or more "@" markers standing for hits, and the block that should be chosen
  // around all of them.
  struct Case {
    std::string what;
    std::string text;
    std::string block;
  };
  // The marker lies in two blocks, one inside the other. The string has no final line feed, which
  // keeps the length sums in the table simple.
  const std::string nested = "f(() => {\n  g(() => {\n    @x;\n  });\n});";
  // The two markers lie in neighbouring inner blocks, so only the outer block holds both. The
  // extra argument after its "}" makes the tail longer than in the nested text.
  const std::string siblings = "f(() => {\n  a(() => {\n    @x;\n  });\n  b(() => {\n    @y;\n  });\n}, 1);";
  // A block qualifies only if its "{" is the last code on its line, its "}" is the first on its
  // own line, and the hits lie on the lines between. The offset 8 is that of the "{" in "f(() =>
  // {". Dropping those 8 bytes and the final ");" takes 10 from the length, while the siblings end
  // in ", 1);", five bytes, which makes 13.
  const Case cases[] = {
      {"the outermost of nested blocks", nested + "\n", nested.substr(8, nested.size() - 10)},
      {"hits in two inner blocks: the one around both", siblings + "\n", siblings.substr(8, siblings.size() - 13)},
      {"braces in strings, templates, comments and expressions are no blocks",
       "f(() => {\n  s = \"}\" + `${ {a: 1}.a }}` + /}/.source; // }\n  @x;\n});\n",
       "{\n  s = \"}\" + `${ {a: 1}.a }}` + /}/.source; // }\n  @x;\n}"},
      {"code after the opening brace", "f(() => { a;\n  @x;\n});\n", ""},
      {"code before the closing brace", "f(() => {\n  @x;\n  a; });\n", ""},
      {"a hit on the line of the opening brace", "f(() => { @x\n  a;\n});\n", ""},
      {"a hit on the line of the closing brace", "f(() => {\n  a;\n}, @x);\n", ""},
      {"no block at all", "let @x = 1;\n", ""},
      {"a block that does not close", "f(() => {\n  @x;\n", ""},
  };
  // Builds the block map with the markers as hits, looks for the enclosing block within the given
  // range, and returns its text. The text must contain an "@", since the offsets found here are
  // used unchecked. With a single marker, the first and last hit are the same offset.
  const auto found_text = [](const std::string& text, std::size_t start, std::size_t end) {
    const std::size_t first = text.find('@');
    const std::size_t last = text.rfind('@');
    const JsBlocks blocks(text, 0, text.size(), 0, std::vector<std::size_t>{first, last}, JsDialect::JavaScript);
    // A budget as large as the text cannot run out, because every block takes at least one byte
    // for its opening brace. An empty result in the table therefore comes from the block rules and
    // not from the limit.
    std::size_t steps_left = text.size();
    const auto found = blocks.enclosing_block(start, end, first, last, steps_left);
    if (!found) return std::string();
    const auto& block = blocks.block(*found);
    // The closing offset is that of the "}" itself, so one is added to include it.
    return text.substr(block.open, block.close + 1 - block.open);
  };
  for (const Case& c : cases) EXPECT_EQ(found_text(c.text, 0, c.text.size()), c.block) << c.what;
  // within a range that leaves out the outer block, or ends before it closes, the inner one
  const std::string text = "f(() => {\n  g(() => {\n    @x;\n  });\n});\n";
  const std::string inner = "{\n    @x;\n  }";
  // The range begins after the outer "{", so the outer block does not lie wholly within it and the
  // inner one is the best choice.
  EXPECT_EQ(found_text(text, text.find("  g"), text.size()), inner);
  // The last "});" begins at the outer "}", and the end is exclusive, so the range stops just
  // before that brace and the outer block is ruled out from the other side.
  EXPECT_EQ(found_text(text, 0, text.rfind("});")), inner);
  // each block passed on the way out from the hit takes a step: with fewer steps than blocks
  // around the hit, none is found and none are left
  const std::string deep = "f(() => {\n{\n{\n@x;\n}\n}\n});\n";
  const std::size_t hit = deep.find('@');
  const JsBlocks blocks(deep, 0, deep.size(), 0, std::vector<std::size_t>{hit}, JsDialect::JavaScript);
  // Three blocks lie around the marker: that of the call and two bare ones. Three steps reach the
  // outermost. With two the search runs out on the way and reports nothing, not the widest block
  // it had passed.
  for (const auto& [steps, found] : std::vector<std::pair<std::size_t, bool>>{{3, true}, {2, false}, {0, false}}) {
    std::size_t steps_left = steps;
    EXPECT_EQ(blocks.enclosing_block(0, deep.size(), hit, hit, steps_left).has_value(), found) << steps;
    // The counter is passed by reference and used up in all three rows, on success as well as on
    // failure, so a caller can share one budget between several searches.
    EXPECT_EQ(steps_left, 0u) << steps;
  }
}

// Random texts made of code the scanner cares about: for a text whose top-level scan it can
// follow, the statements that the block map gives for every block with lines are those of a
// nested scan of the block's lines, which it can follow too.
// Pieces of code put together at random, each closed by the one that closes what it opens:
// blocks of every kind within each other, statements, labels, and brackets in comments,
// strings, regular expressions, templates and JSX.
std::string nested_blocks_text(std::mt19937& random) {
  // a piece of code, and the one that closes what it opens
  static const std::vector<std::pair<std::string, std::string>> pieces = {{"{\n", "}\n"},
                                                                          {"if (x) {\n", "} else {\n"},
                                                                          {"f(() => {\n", "});\n"},
                                                                          {"`${ {\n", "}}`;\n"},
                                                                          {"x = {\n", "};\n"},
                                                                          {"class C {\n", "}\n"},
                                                                          {"m() {\n", "  }\n"},
                                                                          {"switch (v) {\n", "}\n"},
                                                                          {"  a();\n", ""},
                                                                          {"b;", ""},
                                                                          {"case 1:\n", ""},
                                                                          {"default:\n", ""},
                                                                          {"// }\r{\n", "}\n"},
                                                                          {"/* { */", ""},
                                                                          {"'}'", ""},
                                                                          {"/}/;\n", ""},
                                                                          {"  #p;\n", ""},
                                                                          {"let v;\n", ""},
                                                                          {"\xC2\xA0", ""},
                                                                          {"else\n", ""},
                                                                          {"  x = y +\n", ""},
                                                                          {"  return `a\n${b}`;\n", ""},
                                                                          {"x = <a b={() => {\n", "}}>;\n</a>;\n"},
                                                                          {"<p>{\n", "}`</p>;\n"}};
  std::string text;
  // A stack of the closing pieces still owed, the innermost on top. Taking them only from the top
  // keeps the pieces properly nested.
  std::vector<std::string> closers;
  // Between 0 and 23 steps, so an empty text is possible too.
  const std::size_t count = random() % 24;
  for (std::size_t i = 0; i < count; ++i) {
    // Closes the innermost open piece about one time in three when there is one, which mixes
    // shallow and deep nesting.
    if (!closers.empty() && random() % 3 == 0) {
      text += closers.back();
      closers.pop_back();
      continue;
    }
    const auto& [piece, closer] = pieces[random() % pieces.size()];
    text += piece;
    // An empty closer means that the piece opens nothing, so there is nothing to owe.
    if (!closer.empty()) closers.push_back(closer);
  }
  // Closes what is still open from the inside out. After "{\n" and then "x = {\n" the stack holds
  // "}\n" and "};\n", so "};\n" is appended first and "}\n" second.
  for (; !closers.empty(); closers.pop_back()) text += closers.back();
  return text;
}

TEST(JsRegions, BlockStatementsAreThoseOfANestedScanOfTheLines) {
  // The seed is fixed and numbers are drawn with a remainder, not a library distribution, so every
  // run goes through the same texts and a failure can be repeated.
  std::mt19937 random(2026);
  std::size_t compared = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::string text = nested_blocks_text(random);
    // Pieces may still combine into something that the scanner cannot follow. Such a text makes no
    // promise about its blocks, so it is left out.
    if (js_regions(text, 0, text.size(), 0, false, JsDialect::JavaScript).suspect) continue;
    // The map is built without hits, as this test asks for the statements of every block and not
    // for a search around a marker.
    const zarvek_norvel::JsBlocks blocks(text, 0, text.size(), 0, {}, JsDialect::JavaScript);
    for (std::size_t index = 0; index < blocks.size(); ++index) {
      const auto& block = blocks.block(index);
      const auto statements = blocks.statements(index);
      // Statements exist exactly when the block has both a first and a last line. kNone marks the
      // missing one, for example when code follows the opening brace on its line.
      ASSERT_EQ(statements.has_value(), block.first_line != JsBlocks::kNone && block.last_line != JsBlocks::kNone);
      if (!statements) continue;
      // The scan covers only the lines between the braces and starts at their row, so its offsets
      // and rows can be compared directly with those from the map.
      const RegionScan nested =
          js_regions(text, block.first_line, block.last_line, block.first_row, true, JsDialect::JavaScript);
      EXPECT_FALSE(nested.suspect) << text;
      // Compares whole regions, rows and optional fields included, not just their offsets.
      EXPECT_EQ(*statements, nested.regions) << text;
      ++compared;
    }
  }
  // Guards against a test that passes because nearly every text was skipped or no block had lines.
  EXPECT_GT(compared, 100u);
}

// Of the blocks of `blocks` that open within [start, end) and have a first and a last line, the
// one whose lines span the most bytes, the first of them on a tie.
std::optional<zarvek_norvel::BlockLines> widest_within(const JsBlocks& blocks, std::size_t start, std::size_t end) {
  // Stays empty when no block qualifies, which the caller compares with an empty entry of the
  // scan.
  std::optional<zarvek_norvel::BlockLines> widest;
  for (std::size_t index = 0; index < blocks.size(); ++index) {
    const JsBlocks::Block& block = blocks.block(index);
    // Only the opening brace decides to which region a block belongs. Blocks lacking a first or
    // last line are passed over before their offsets are subtracted, as kNone is no position.
    if (block.open < start || block.open >= end || block.first_line == JsBlocks::kNone ||
        block.last_line == JsBlocks::kNone) {
      continue;
    }
    // The strict comparison keeps the earlier block on a tie. With ">=" the last of several
    // equally wide blocks would win and differ from the rule stated above.
    if (!widest || block.last_line - block.first_line > widest->last_line - widest->first_line) {
      widest = zarvek_norvel::BlockLines{block.first_line, block.first_row, block.last_line, block.last_row};
    }
  }
  return widest;
}

// The widest block of each region that a scan measures as it goes, top-level or nested (over
// the lines of each block), is the one that the blocks of the text give.
TEST(JsRegions, TheWidestBlockOfEachRegionIsTheOneTheBlocksGive) {
  std::mt19937 random(2027);
  std::size_t compared = 0;
  std::size_t found = 0;
  // Shared by the top-level scan and the nested ones. One block map of the whole text serves for
  // both, because all offsets are absolute.
  const auto compare = [&](const std::string& text, const RegionScan& scan, const JsBlocks& blocks) {
    // The list of widest blocks runs parallel to the regions, one entry for each, so the same
    // index can be used for both below.
    ASSERT_EQ(scan.widest_blocks.size(), scan.regions.size()) << text;
    for (std::size_t i = 0; i < scan.regions.size(); ++i) {
      const auto expected = widest_within(blocks, scan.regions[i].start, scan.regions[i].end);
      EXPECT_EQ(scan.widest_blocks[i], expected) << text;
      ++compared;
      // Counts the regions that really have a widest block. Without it, a run in which both sides
      // were always empty would look like agreement.
      found += expected ? 1 : 0;
    }
  };
  for (int round = 0; round < 4000; ++round) {
    // The "let w;" between the two random halves offers the top-level scan a place to cut, so that
    // more texts have several regions to compare.
    const std::string text = nested_blocks_text(random) + "let w;\n" + nested_blocks_text(random);
    const RegionScan scan = js_regions(text, 0, text.size(), 0, false, JsDialect::JavaScript);
    if (scan.suspect) continue;
    const JsBlocks blocks(text, 0, text.size(), 0, {}, JsDialect::JavaScript);
    // The map has its own flag, and both the scan and the map must have followed the text before
    // their results can be compared.
    if (blocks.suspect()) continue;
    compare(text, scan, blocks);
    for (std::size_t index = 0; index < blocks.size(); ++index) {
      const JsBlocks::Block& block = blocks.block(index);
      // A block without a first or last line has no range of lines that could be scanned.
      if (block.first_line == JsBlocks::kNone || block.last_line == JsBlocks::kNone) continue;
      const RegionScan nested =
          js_regions(text, block.first_line, block.last_line, block.first_row, true, JsDialect::JavaScript);
      if (!nested.suspect) compare(text, nested, blocks);
    }
  }
  EXPECT_GT(compared, 3000u);
  // Of the regions compared, over a thousand must have had a block, so the equality is tested on
  // real values as well as on empty ones.
  EXPECT_GT(found, 1000u);
}

// Covers the cuts at indentation 0. Lines inside brackets, long strings or backslash continuations
// start nothing, and neither do clauses such as elif, else, except and finally.
TEST(PythonRegions, TopLevelStatements) {
  // The format-string rows are built so that a wrong reading shows. In x = f"{d["#"]}" + (, if the
  // inner quote ended the string, the "#" would start a comment and hide the "(", and the line
  // "1)" would then close a bracket that was not opened. A decorator starts the region of what
  // follows it. A one-line string cut by a line feed is suspect here, unlike in JavaScript.
  const std::vector<RegionCase> cases = {
      {"def then statement", "def f():\n    return 1\nx = 2\n", {"def f():\n    return 1\n", "x = 2\n"}, false},
      {"column-0 comment in a body",
       "def f():\n    a\n# c\n    b\nx\n",
       {"def f():\n    a\n# c\n    b\n", "x\n"},
       false},
      {"else, elif, except, finally stay",
       "if a:\n    b\nelif c:\n    d\nelse:\n    e\ntry:\n    f\nexcept E:\n    g\nfinally:\n    h\n",
       {"if a:\n    b\nelif c:\n    d\nelse:\n    e\n", "try:\n    f\nexcept E:\n    g\nfinally:\n    h\n"},
       false},
      {"words beginning with else",
       "a\nelsewhere = 1\nfinally_ = 2\n",
       {"a\n", "elsewhere = 1\n", "finally_ = 2\n"},
       false},
      {"deeper indentation without colon", "a = 1\n    b = 2\n", {"a = 1\n    b = 2\n"}, true},
      {"one-line string cut by a line feed", "a = 'x\nb\n", {"a = 'x\n", "b\n"}, true},
      {"unclosed bracket", "a = (1,\n", {"a = (1,\n"}, true},
      {"unclosed long string", "a = '''x\nb\n", {"a = '''x\nb\n"}, true},
      {"long string with line feeds", "a = \"\"\"\nb\n\"\"\"\nc\n", {"a = \"\"\"\nb\n\"\"\"\n", "c\n"}, false},
      {"backslash continuation", "a = 1 + \\\n2\nb\n", {"a = 1 + \\\n2\n", "b\n"}, false},
      {"decorator then no definition", "x\n@dec\ny = 1\nz\n", {"x\n", "@dec\ny = 1\n", "z\n"}, false},
      {"decorator then definition",
       "x\n@dec\ndef f():\n    pass\nz\n",
       {"x\n", "@dec\ndef f():\n    pass\n", "z\n"},
       false},
      {"brackets across lines", "a = [\n1,\n]\nb\n", {"a = [\n1,\n]\n", "b\n"}, false},
      {"closing bracket first", ")\n", {")\n"}, true},
      {"a parenthesis closed by a bracket", "a = (]\nb\n", {"a = (]\n", "b\n"}, true},
      {"a bracket closed by a brace", "def f():\n    a = [}\nb\n", {"def f():\n    a = [}\n", "b\n"}, true},
      // indentation as the grammar measures it
      {"a form feed starts the indentation again",
       "def f():\n    a = 1\n\f    b = 2\nx\n",
       {"def f():\n    a = 1\n\f    b = 2\n", "x\n"},
       false},
      {"a form feed before a decorator", "x\n\f@c\ndef m():\n    pass\n", {"x\n", "\f@c\ndef m():\n    pass\n"}, false},
      {"a tab counts eight, a space one", "def f():\n\tx = 1\n print(1)\n", {"def f():\n\tx = 1\n print(1)\n"}, true},
      {"a tab and eight spaces are one level",
       "def f():\n\tx = 1\n        y = 2\nz\n",
       {"def f():\n\tx = 1\n        y = 2\n", "z\n"},
       false},
      {"a vertical tab after the indentation", "def f():\n    a\n\v    b\n", {"def f():\n    a\n\v    b\n"}, true},
      {"a carriage return alone in the indentation",
       "def f():\n    a\n  \r    b\nc\n",
       {"def f():\n    a\n  \r    b\n", "c\n"},
       false},
      {"a byte-order mark before the first line",
       "\xEF\xBB\xBF@d\ndef f():\n    pass\nx\n",
       {"\xEF\xBB\xBF@d\ndef f():\n    pass\n", "x\n"},
       false},
      // A replacement field of a format string (an f- or t-string) is code, in which strings, comments
      // and line breaks are those of code (the grammar and Python since 3.12 read them so); its format
      // suffix is text. Each text ends with a line that a wrong reading would make part of the
      // statement before, or a bracket that it would leave unmatched.
      {"a field's string in the string's own quotes",
       "x = f\"{d[\"#\"]}\" + (\n1)\ny = 1\n",
       {"x = f\"{d[\"#\"]}\" + (\n1)\n", "y = 1\n"},
       false},
      {"a field's string opening no long string",
       "x = f\"{d[\"#\"]}\" + \"\"\"\ndef g():\n    print(1)\n\"\"\"\n# \"\"\"\ny = 1\n",
       {"x = f\"{d[\"#\"]}\" + \"\"\"\ndef g():\n    print(1)\n\"\"\"\n# \"\"\"\n", "y = 1\n"},
       false},
      {"a field over lines, with a comment",
       "x = f\"{d[\n'#']  # c }\n}\"\ny = 1\n",
       {"x = f\"{d[\n'#']  # c }\n}\"\n", "y = 1\n"},
       false},
      {"a nested format string",
       "x = f'{f'{d['#']}'}' + (\n1)\ny = 1\n",
       {"x = f'{f'{d['#']}'}' + (\n1)\n", "y = 1\n"},
       false},
      {"a t-string, a raw one, prefix letters in any case",
       "x = t\"{d[\"#\"]}\" + Rf\"\\{d[\"#\"]}\" + fR'{d['#']}' + (\n1)\ny = 1\n",
       {"x = t\"{d[\"#\"]}\" + Rf\"\\{d[\"#\"]}\" + fR'{d['#']}' + (\n1)\n", "y = 1\n"},
       false},
      {"a format suffix is text, but for its fields",
       "x = f\"{x:#x} {x:{\"#\"}>{w}} {x!r:'}\" + (\n1)\ny = 1\n",
       {"x = f\"{x:#x} {x:{\"#\"}>{w}} {x!r:'}\" + (\n1)\n", "y = 1\n"},
       false},
      {"brackets and a colon inside a field's brackets",
       "x = f\"{ {'a': d['#']}['a'] }\" + f\"{(lambda v: v)('#')}\" + (\n1)\ny = 1\n",
       {"x = f\"{ {'a': d['#']}['a'] }\" + f\"{(lambda v: v)('#')}\" + (\n1)\n", "y = 1\n"},
       false},
      {"doubled braces are text",
       "x = f\"{{'#'}}\" + (\n1)\ny = 1\n",
       {"x = f\"{{'#'}}\" + (\n1)\n", "y = 1\n"},
       false},
      {"no format string without an f or a t",
       "x = b\"{\" + rb'{' + u\"}\" if\"{\" else 1\ny = 1\n",
       {"x = b\"{\" + rb'{' + u\"}\" if\"{\" else 1\n", "y = 1\n"},
       false},
      {"a single closing brace in a format string", "x = f\"a}b\"\ny = 1\n", {"x = f\"a}b\"\n", "y = 1\n"}, true},
      {"a field that does not close", "x = f\"{x\"\ny = 1\n", {"x = f\"{x\"\ny = 1\n"}, true},
  };
  for (const RegionCase& c : cases) {
    // The last two arguments are the row of the first byte and the indentation at which statements
    // are cut, here both zero.
    const RegionScan scan = python_regions(c.text, 0, c.text.size(), 0, 0);
    EXPECT_EQ(region_texts(c.text, scan), c.regions) << c.what;
    EXPECT_EQ(scan.suspect, c.suspect) << c.what;
    expect_tiling(scan, 0, c.text.size());
  }
}

// A definition's region carries the indentation of its block, which is what a later scan of its
// inside needs as its base.
TEST(PythonRegions, BlockIndentOfDefinitions) {
  const std::string text = "def f():\n    return 1\nclass A:\n\tx = 1\ny = 2\n";
  const RegionScan scan = python_regions(text, 0, text.size(), 0, 0);
  ASSERT_EQ(scan.regions.size(), 3u);
  EXPECT_EQ(scan.regions[0].block_indent, 4u);
  EXPECT_EQ(scan.regions[1].block_indent, 8u);  // a tab counts eight, as in the grammar
  // A plain assignment opens no block, so there is no indentation to record.
  EXPECT_FALSE(scan.regions[2].block_indent);
  EXPECT_EQ(scan.regions[2].start_row, 4u);
}

// Scans a definition at the indentation of its own body, so that the statements inside it become
// regions.
TEST(PythonRegions, InnerStatementsOfABlock) {
  const std::string text = "def f():\n    a = 1\n    if a:\n        b\n    else:\n        c\n    return a\n";
  // Row 7 stands for the place of the definition in a larger text, and 4 is the indentation of its
  // block.
  const RegionScan scan = python_regions(text, 0, text.size(), 7, 4);
  // The header line forms the first region by itself. The if keeps its else, as that clause stands
  // at the block's indentation but does not start a statement.
  EXPECT_EQ(region_texts(text, scan),
            (std::vector<std::string>{"def f():\n", "    a = 1\n", "    if a:\n        b\n    else:\n        c\n",
                                      "    return a\n"}));
  // One line below the header, counted from the given row: 7 + 1.
  EXPECT_EQ(scan.regions[1].start_row, 8u);
}

// Random Python texts of definitions within definitions: for a text whose top-level scan the
// scanner can follow, the statements that the recorded lines give for each definition, and in
// turn for each definition among them, are those of a scan of its range at its block's
// indentation; where the two differ at all, the lines give no block indent where the scan finds
// one (a wider choice: the definition stays whole) and nothing else.
TEST(PythonRegions, RecordedLinesGiveTheStatementsOfAScanOfTheBlock) {
  // Some entries are halves of a construct, such as "y = (1," and "2)" or the two ends of a long
  // string. They fit together only by chance, and texts in which they do not are mostly dropped by
  // the check for suspect scans.
  const std::vector<std::string> lines = {
      "def f():", "class A(B):", "async def g():", "x = 1", "@d",        "@e(1)",     "else:",   "if a:",
      "print(1)", "return x",    "# comment",      "",      "s = '''a",  "b'''",      "y = (1,", "2)",
      "z = 1 \\", "  + 2",       "\fw = 3",        "try:",  "except E:", "elif_ = 4", "\vv = 5", "pass"};
  std::mt19937 random(4242);
  std::size_t compared = 0;
  // Counts the regions for which the recorded lines give no block indentation although the scan
  // does. This is the one difference allowed.
  std::size_t widened = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    std::size_t depth = 0;
    const std::size_t count = 2 + random() % 16;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string& line = lines[random() % lines.size()];
      // About one line in three steps back one level, but never below zero, which would wrap
      // around in an unsigned count.
      depth = random() % 3 == 0 && depth > 0 ? depth - 1 : depth;
      // Indentation is usually four spaces a level. Now and then it is a single character a level,
      // or tabs instead of spaces, to bring in uneven and mixed indentation. At depth 2 that is 8
      // spaces most of the time, but 2 spaces, 2 tabs or 8 tabs also occur.
      text += std::string(random() % 5 == 0 ? depth : 4 * depth, random() % 5 == 0 ? '\t' : ' ') + line + "\n";
      // A line ending in a colon opens a block, so the next line is normally indented one level
      // further.
      if (line.ends_with(":")) ++depth;
    }
    const RegionScan top = python_regions(text, 0, text.size(), 0, 0);
    if (top.suspect) continue;
    for (const ParseRegion& region : top.regions) {
      // Only a region with a block indentation can be taken apart further, and the value is
      // dereferenced below.
      if (!region.block_indent) continue;
      // The lines are recorded once for the outermost definition and then answer for every
      // definition nested in it, with no new pass over the text.
      const zarvek_norvel::PythonLines recorded(text, region.start, region.end, region.start_row);
      // A list of definitions still to compare. It starts with the outer one and grows by those
      // found inside, so all depths are covered without recursion.
      std::vector<ParseRegion> pending{region};
      while (!pending.empty()) {
        const ParseRegion current = pending.back();
        pending.pop_back();
        const RegionScan scanned =
            python_regions(text, current.start, current.end, current.start_row, *current.block_indent);
        const RegionScan from_lines = recorded.statements(current, *current.block_indent);
        // Both routes must agree on whether the block can be followed before their regions are
        // compared. If they do not, the test stops here.
        ASSERT_EQ(from_lines.suspect, scanned.suspect) << text;
        if (scanned.suspect) continue;
        // An assertion, because the loop below indexes both lists with the same counter.
        ASSERT_EQ(from_lines.regions.size(), scanned.regions.size()) << text;
        for (std::size_t i = 0; i < scanned.regions.size(); ++i) {
          ParseRegion expected = scanned.regions[i];
          // Takes the indentation out of the expected region only when the lines give none and the
          // scan has one. In the opposite case, or when the two values differ, the comparison
          // below still fails.
          if (!from_lines.regions[i].block_indent && expected.block_indent) {
            expected.block_indent.reset();
            ++widened;
          }
          EXPECT_EQ(from_lines.regions[i], expected) << text;
          // The first region is the header of the current definition and not a statement of its
          // block. Queuing only the later ones means that each round goes further inside, so the
          // loop ends.
          if (i > 0 && from_lines.regions[i].block_indent) pending.push_back(from_lines.regions[i]);
        }
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 400u);
  // Fewer than one widened region for every twenty blocks compared: with 401 blocks, at most 20
  // are allowed.
  EXPECT_LT(widened * 20, compared) << "only indentation that is an error anyway is read differently";
}

// An empty range still gives one region, so callers can use the first and last region without a
// special case.
TEST(Regions, EmptyRange) {
  for (const bool python : {false, true}) {
    const RegionScan scan = python ? python_regions("abc", 2, 2, 3, 0)
                                   : js_regions("abc", 2, 2, 3, false, JsDialect::JavaScript);
    ASSERT_EQ(scan.regions.size(), 1u);
    // The fields are start, end, start row, end row, body and block indentation. Both rows equal
    // the given row 3, as no line feed is crossed.
    EXPECT_EQ(scan.regions[0], (ParseRegion{2, 2, 3, 3, std::nullopt, std::nullopt}));
    EXPECT_FALSE(scan.suspect);
  }
}

// Random texts made of the bytes the scanners care about: every scan tiles its range, and
// (under the sanitizers) reads nothing outside the text.
TEST(Regions, RandomTextsTileTheirRange) {
  // The line feed and the space appear twice and so are drawn twice as often, which gives more
  // short lines and indentation. The letters are enough to spell words such as let, def, class and
  // else.
  const std::string alphabet = "\n\n  \t\\\"'`/*#[](){}$@;:=+abcdefilnrstuv\r";
  std::mt19937 random(12345);
  for (int round = 0; round < 3000; ++round) {
    // From 0 to 79 bytes, so empty texts are covered as well.
    const std::size_t length = random() % 80;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
    // The start may equal the length, which makes an empty range at the very end of the text. It
    // may also fall inside a string or comment.
    const std::size_t start = length == 0 ? 0 : random() % (length + 1);
    // The end lies between the start and the length, both included. With length 10 and start 4 the
    // remainder is 0 to 6, so the end is 4 to 10.
    const std::size_t end = start + (length == start ? 0 : random() % (length - start + 1));
    // the scanned text is an exact-size heap copy so that a read past it is caught
    const std::string exact(text);
    // Only tiling is checked here, for nested and plain scans alike. It has to hold whether or not
    // the text makes sense.
    for (const bool nested : {false, true}) {
      const RegionScan scan = js_regions(exact, start, end, 0, nested, JsDialect::JavaScript);
      expect_tiling(scan, start, end);
    }
    // Base 4 also tests texts with lines indented less than the block that is supposedly scanned.
    for (const std::size_t base : {0u, 4u}) {
      const RegionScan scan = python_regions(exact, start, end, 0, base);
      expect_tiling(scan, start, end);
    }
  }
}

// Checks which parts of a region remain when only the inner statements holding hits are wanted,
// with the header and footer around them.
TEST(NarrowRegion, KeepsHeaderHitRegionsAndFooter) {
  const ParseRegion whole{0, 100, 0, 10, std::nullopt, std::nullopt};
  const ParseRegion header{0, 12, 0, 1, std::nullopt, std::nullopt};
  const ParseRegion footer{88, 100, 9, 10, std::nullopt, std::nullopt};
  // The three regions fill the space between header and footer without a gap, from 12 to 88, so
  // every offset in the whole belongs to exactly one part.
  const std::vector<ParseRegion> inner = {{12, 30, 1, 3, std::nullopt, std::nullopt},
                                          {30, 50, 3, 5, std::nullopt, std::nullopt},
                                          {50, 88, 5, 9, std::nullopt, std::nullopt}};
  // Offsets of hits, and the start offsets of the regions that should be appended for them.
  struct Case {
    std::vector<std::size_t> hits;
    std::vector<std::size_t> starts;  // of the appended regions
  };
  // Hits 15 and 60 lie in [12, 30) and [50, 88), so the header, those two and the footer are kept
  // and the region at 30 is dropped. Three hits in one region still append it once. A hit in the
  // header or the footer, such as 5 or 95, leaves a single region that starts at 0.
  const std::vector<Case> cases = {
      {{15, 60}, {0, 12, 50, 88}},
      {{15, 20, 29}, {0, 12, 88}},
      {{5}, {0}},
      {{95}, {0}},
      {{150}, {0, 88}},  // a hit outside the region is not considered
  };
  for (const Case& c : cases) {
    std::vector<ParseRegion> out;
    zarvek_norvel::narrow_region(whole, header, inner, footer, c.hits, out);
    std::vector<std::size_t> starts;
    for (const ParseRegion& r : out) starts.push_back(r.start);
    EXPECT_EQ(starts, c.starts) << ::testing::PrintToString(c.hits);
  }
  // With just one inner region there is no other statement to leave out, so the region is appended
  // whole and not in three parts.
  std::vector<ParseRegion> out;
  zarvek_norvel::narrow_region(whole, header, std::vector<ParseRegion>{inner[0]}, footer, std::vector<std::size_t>{15},
                               out);
  EXPECT_EQ(out, std::vector<ParseRegion>{whole});
}

// Regions are merged only where one ends at the byte at which the next begins.
TEST(MergeTouchingRegions, JoinsOnlyTouching) {
  // The first two meet at offset 10. The third begins at 25, five bytes after the second ends, so
  // it has to stay apart.
  const std::vector<ParseRegion> regions = {{0, 10, 0, 1, std::pair<std::size_t, std::size_t>{2, 8}, std::nullopt},
                                            {10, 20, 1, 2, std::nullopt, std::nullopt},
                                            {25, 30, 3, 4, std::nullopt, std::nullopt}};
  const auto merged = zarvek_norvel::merge_touching_regions(regions);
  ASSERT_EQ(merged.size(), 2u);
  // The merged region takes its start from the first part and its end and end row from the second,
  // and it keeps the body recorded for the first.
  EXPECT_EQ(merged[0], (ParseRegion{0, 20, 0, 2, std::pair<std::size_t, std::size_t>{2, 8}, std::nullopt}));
  EXPECT_EQ(merged[1], regions[2]);
}

// Joining parses the bytes of a gap as well, but leaves fewer regions. The cost compared is the
// number of bytes times the sum of weight and region count.
TEST(JoinRegionsForParse, JoinsTheNarrowestGapsWhileThatCostsLess) {
  // regions of ten bytes on rows of their own; the gaps between them as given
  const auto regions_with_gaps = [](const std::vector<std::size_t>& gaps) {
    std::vector<ParseRegion> regions;
    std::size_t at = 0;
    // One more region than there are gaps, hence "<=". No gap follows the last one, which is why
    // the next statement checks the index.
    for (std::size_t i = 0; i <= gaps.size(); ++i) {
      // Each region takes one row and leaves one before the next, so region i runs from row 2i to
      // row 2i + 1.
      regions.push_back(ParseRegion{at, at + 10, 2 * i, 2 * i + 1, std::nullopt, std::nullopt});
      // Moves past the ten bytes of the region and the gap after it. Gaps of 50 and 2 give regions
      // starting at 0, 60 and 72.
      if (i < gaps.size()) at += 10 + gaps[i];
    }
    return regions;
  };
  struct Case {
    std::string what;
    std::vector<std::size_t> gaps;
    // Added to the number of regions in the cost. A large weight makes that number matter little,
    // so extra bytes are no longer worth it: with 1000 and a gap of 5, joining would raise the
    // cost from 20 * 1002 = 20040 to 25 * 1001 = 25025.
    std::size_t weight;
    std::vector<std::pair<std::size_t, std::size_t>> joined;  // start and end of each region left
  };
  // With three gaps of one byte every step pays off: 40 bytes cost 200, then 41 cost 164, 42 cost
  // 126 and 43 cost 86, so a single region is left.
  const std::vector<Case> cases = {
      {"one region", {}, 1, {{0, 10}}},
      // 20 bytes at 1 + 2 regions cost 60; 25 at 1 + 1 cost 50
      {"a narrow gap closes", {5}, 1, {{0, 25}}},
      {"a wide gap stays", {100}, 1, {{0, 10}, {110, 120}}},
      {"a weight far above the regions keeps them", {5}, 1000, {{0, 10}, {15, 25}}},
      // 30 bytes cost 120; the gap of 2 closed, 32 cost 96; both, 82 cost 164
      {"only the narrow one of two", {50, 2}, 1, {{0, 10}, {60, 82}}},
      {"every gap, where the whole costs least", {1, 1, 1}, 1, {{0, 43}}},
  };
  for (const Case& c : cases) {
    const std::vector<ParseRegion> regions = regions_with_gaps(c.gaps);
    const auto joined = zarvek_norvel::join_regions_for_parse(regions, c.weight);
    std::vector<std::pair<std::size_t, std::size_t>> got;
    for (const ParseRegion& r : joined) got.emplace_back(r.start, r.end);
    EXPECT_EQ(got, c.joined) << c.what;
  }
  // a joined region runs from the first part's row to the last one's
  const auto joined = zarvek_norvel::join_regions_for_parse(regions_with_gaps({1, 1}), 1);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].start_row, 0u);
  // The last of the three has index 2, so its end row is 2 * 2 + 1 = 5.
  EXPECT_EQ(joined[0].end_row, 5u);
}

// Checks the word found at the very first byte of a text, with no white space skipped.
TEST(LeadingWord, Table) {
  struct Case {
    std::string text;
    // Empty where the text does not begin with a word, which is distinct from a word of no
    // characters.
    std::optional<std::string> word;
  };
  // "@" is a word by itself, so "@dec" gives just that sign. A digit may continue a word but not
  // begin one, and "$" and "_" may begin one. Bytes outside ASCII are taken as whole UTF-8
  // characters. When the text breaks off inside such a character, as in "a\xc3", there is no word
  // at all, not even the "a" before it.
  const std::vector<Case> cases = {
      {"@dec", "@"},           {"let x", "let"},   {"$a.b", "$a"},         {"_x1 y", "_x1"},
      {"1abc", std::nullopt},  {"", std::nullopt}, {" let", std::nullopt}, {"\xc3\xa9t\xc3\xa9 ", "\xc3\xa9t\xc3\xa9"},
      {"a\xc3", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto word = zarvek_norvel::leading_word(c.text);
    // The result is copied into an optional string so that both sides have the same type, and a
    // missing word is compared as an empty optional without being dereferenced.
    EXPECT_EQ(word ? std::optional<std::string>(std::string(*word)) : std::nullopt, c.word) << c.text;
  }
}

}  // namespace

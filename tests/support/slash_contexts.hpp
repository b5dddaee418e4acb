// A table of files of the JavaScript family in which a "/" follows code that does not prove how
// it reads: a word that may be a name, a space outside ASCII glued to a word or starting a line,
// "++" and "--", a "}" or ")" whose bracket the text does not tell, a line break inside a comment
// where a statement may end, the end of a JSX element, TypeScript's "!" and ">", a keyword read
// as a property name... Each context comes in both readings where the language has them (one
// where the "/" opens a regular expression, one where it divides), and each reading with each
// kind of text after the "/" that a regular expression may hide: a quote, a double quote, a
// backtick, a line comment opener, a block comment opener, a slash, or nothing of these. After
// that line comes a template whose lines read as statements, a function holding a call among
// them, and a line comment holding a backtick, so that a scanner that reads the line the wrong
// way, and so the backticks the wrong way, cuts the template into statements.
#pragma once

#include <string>
#include <vector>

namespace zarvek_testing {

// Which grammars a context is written for.
enum SlashDialects : unsigned { kJs = 1, kTs = 2, kTsx = 4, kAllDialects = 7 };

struct SlashContext {
  std::string name;
  unsigned dialects;
  std::string regex_lead;     // the code before a "/" that opens a regular expression, or "" for none
  std::string division_lead;  // the code before a "/" that divides, or "" for none
  std::string close = "";     // what closes the brackets that a lead leaves open
};

inline const std::vector<SlashContext>& slash_contexts() {
  static const std::vector<SlashContext> contexts = {
      {"no-break space before typeof", kAllDialects, "x =\u00a0typeof ", "x =\u00a0a "},
      {"no-break space before if", kAllDialects, "\u00a0if (a) ", "x =\u00a0f(a) "},
      // a word glued to white space of the grammars ends there, however long the white space
      {"five no-break spaces glued to if", kAllDialects, "\u00a0\u00a0\u00a0\u00a0\u00a0if (a) ",
       "x =\u00a0\u00a0\u00a0\u00a0\u00a0f(a) "},
      {"ideographic spaces glued to if", kAllDialects, "\u3000\u3000\u3000\u3000if (a) ",
       "x =\u3000\u3000\u3000\u3000f(a) "},
      {"a byte-order mark glued to return", kAllDialects, "function r() { return\ufeff", "function r() { x = a\ufeff",
       " }"},
      // characters that other readers take for white space, but the grammars for part of a name
      {"U+0085 glued to if", kAllDialects, "if (a) ", "if\u0085 (a) "},
      {"U+180E glued to if", kAllDialects, "if (a) ", "if\u180e (a) "},
      {"U+0085 glued to return", kAllDialects, "function r() { return ", "function r() { x = return\u0085", " }"},
      {"line separator inside for await", kAllDialects, "async function w() { for\u2028await (x of y) ",
       "async function w() { x = f\u2028(a) ", " }"},
      {"prefix or postfix ++", kAllDialects, "x = ++", "x = a++ "},
      {"prefix or postfix --", kAllDialects, "x = --", "x = a-- "},
      {"a line break in a comment after debugger or a name", kAllDialects, "debugger /*\n*/ ", "x = a /*\n*/ "},
      {"a line break in a comment after break", kAllDialects, "for (;;) { break /*\n*/ ", "for (;;) { x = b /*\n*/ ",
       " }"},
      {"a line break in a comment after continue", kAllDialects, "for (;;) { continue /*\n*/ ",
       "for (;;) { x = c /*\n*/ ", " }"},
      {"a line break in a comment after an import", kAllDialects, "import a from 'b' /*\n*/ ", "x = 'b' /*\n*/ "},
      {"a line break after a declaration", kAllDialects, "var v\n", "x = v\n"},
      {"declare module without a body", kTs | kTsx, "declare module 'm'\n", "x = 'm'\n"},
      {"} of a block or an object", kAllDialects, "if (a) {} ", "x = {} "},
      {"} of a function declaration or expression", kAllDialects, "function f() {} ", "x = function () {} "},
      {"} of a class declaration or expression", kAllDialects, "class K {} ", "x = class {} "},
      {"of", kAllDialects, "for (x of ", "var of = 4;\nx = of ", ") {}"},
      {"await", kAllDialects, "async function w() { await ", "var await = 4;\nx = await ", " }"},
      {"yield", kAllDialects, "function* w() { yield ", "var yield = 4;\nx = yield ", " }"},
      {"let", kAllDialects, "", "var let = 4;\nx = let "},
      {"async", kAllDialects, "", "var async = 4;\nx = async "},
      {"readonly", kTs | kTsx, "class C { constructor(readonly ", "var readonly = 4;\nx = readonly ", ".x) {} }"},
      {"override", kTs | kTsx, "class C { constructor(override ", "var override = 4;\nx = override ", ".x) {} }"},
      {"public", kTs | kTsx, "class C { constructor(public ", "var public = 4;\nx = public ", ".x) {} }"},
      {"a property named default after a line break", kAllDialects, "export default ", "x = a.\ndefault "},
      {"a property named in after ?.", kAllDialects, "x = a in ", "x = a?. in "},
      {"an escape in a word ending in in", kAllDialects, "x = a in ", "x = a\\u{62}in "},
      {"the end of a JSX element", kJs | kTsx, "x = <a /> > ", "x = <a /> "},
      {"as void", kTs | kTsx, "x = void ", "x = y as void "},
      {"satisfies void", kTs | kTsx, "x = void ", "x = y satisfies void "},
      {"type arguments", kTs | kTsx, "x = a > ", "x = f<number> "},
      {"a non-null assertion", kTs | kTsx, "x = ! ", "x = y ! "},
      {"a line starting with a no-break space", kAllDialects, "x = a;\n\u00a0", "x = a\n\u00a0"},
      {"a line starting with a line separator", kAllDialects, "x = a;\u2028", "x = a\u2028"},
      {"a line starting with a byte-order mark", kAllDialects, "x = a;\n\ufeff", "x = a\n\ufeff"},
      {"export and default on two lines", kTs | kTsx, "export\ndefault ", ""},
  };
  return contexts;
}

// What follows the "/": the text of a regular expression, or of a division's right side, that
// holds one kind of text that the other reading would see, and whether it ends in a line comment.
struct SlashFollower {
  std::string name;
  std::string regex;     // from the "/" on, when it opens a regular expression
  std::string division;  // from the "/" on, when it divides
  bool division_comment = false;
};

inline const std::vector<SlashFollower>& slash_followers() {
  static const std::vector<SlashFollower> followers = {
      {"quote", "/'/.source", "/ '/'.length"},
      {"double quote", "/\"/.source", "/ \"/\".length"},
      {"backtick", "/`/.source", "/ `/`.length"},
      {"line comment opener", "/[//]/.source", "/ 2 // c", true},
      {"block comment opener", "/[/*]/.source", "/ 2 /* c */"},
      {"slash", "/[/]/.source", "/ 2 / 1"},
      {"plain", "/a/.source", "/ 2"},
  };
  return followers;
}

struct SlashFile {
  std::string description;
  std::string text;
  unsigned dialects;
  bool plain;  // nothing follows the "/" that a regular expression could hide
};

// The template whose lines read as statements, after the line of the "/" or (as an operand) on it.
inline constexpr const char* kTemplateLines = "x;\nfunction g() { console.log(1) }\nfunction h() {}\n";

// Every context in each of its readings, with every follower, the template after its line and
// (where the line does not end in a comment) as an operand on it; twenty lines before.
inline std::vector<SlashFile> slash_files() {
  std::string filler;
  for (int i = 0; i < 20; ++i) filler += "var a" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  std::vector<SlashFile> files;
  for (const SlashContext& context : slash_contexts()) {
    for (const bool regex : {true, false}) {
      const std::string& lead = regex ? context.regex_lead : context.division_lead;
      if (lead.empty()) continue;
      for (const SlashFollower& follower : slash_followers()) {
        const std::string& after = regex ? follower.regex : follower.division;
        const bool comment = !regex && follower.division_comment;
        const std::string what = context.name + (regex ? ", a regular expression" : ", a division") + " with a " +
                                 follower.name + " after it";
        const std::string line = lead + after;
        const std::string rest = comment ? "" : ";";
        std::string text = filler + (comment ? lead + "/ 2" + context.close + "; // c" : line + context.close + rest) +
                           "\nvar t = `\n" + kTemplateLines + "`;\n// `\n";
        files.push_back(SlashFile{what + ", the template after", text, context.dialects, follower.name == "plain"});
        if (comment) continue;
        text = filler + line + " + `\n" + kTemplateLines + "`.length" + context.close + ";\n// `\n";
        files.push_back(
            SlashFile{what + ", the template an operand", text, context.dialects, follower.name == "plain"});
      }
    }
  }
  return files;
}

// The code before a "<" that opens a JSX element in the grammars of `dialects`, where a scanner
// that reads the "<" as a comparison takes the backtick of the element's text for a template.
struct ElementContext {
  std::string name;
  unsigned dialects;
  std::string lead;
  std::string close = "";
};

inline const std::vector<ElementContext>& element_contexts() {
  static const std::vector<ElementContext> contexts = {
      {"a class that extends an element", kJs, "class A extends ", " {}"},
      {"an element after extends in a class expression", kJs, "x = class extends ", " {}"},
      {"an element after return", kJs | kTsx, "function r() { return ", " }"},
      {"five no-break spaces glued to if", kJs | kTsx, "\u00a0\u00a0\u00a0\u00a0\u00a0if (a) ", ""},
      {"a byte-order mark glued to return", kJs | kTsx, "function r() { return\ufeff", " }"},
  };
  return contexts;
}

// Every element context with a backtick in the element's text, and the template of
// `kTemplateLines` after its line; twenty lines before.
inline std::vector<SlashFile> element_files() {
  std::string filler;
  for (int i = 0; i < 20; ++i) filler += "var a" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  std::vector<SlashFile> files;
  for (const ElementContext& context : element_contexts()) {
    std::string text =
        filler + context.lead + "<p>`</p>" + context.close + ";\nvar t = `\n" + kTemplateLines + "`;\n// `\n";
    files.push_back(SlashFile{context.name, std::move(text), context.dialects, true});
  }
  return files;
}

}  // namespace zarvek_testing

// The differential scan test over generated files: files of JavaScript, TypeScript, TSX and
// Python made from fixed seeds, each a run of filler statements with shapes in between where a
// region scanner could cut where the grammar reads no end of a statement (a line ending in a
// keyword that takes an operand before a function or a class, labels, one-line else-if chains,
// blocks under case labels, JSX whose text reads as statements, strings or templates, a
// declaration's line that goes on past its body, a line after a declaration that goes on with it
// read as an expression, continued and bracketed Python lines) or must give up (brackets of
// another kind than the one they close, NUL bytes in strings), at the top level or inside a
// function. Every switch combination must give the same findings on each file that the grammar
// reads without an error, on each whose errors are only mismatched brackets or NUL bytes (the
// scanners parse such a file whole) and on each whose error lies on the line of a hit (and so
// inside every region kept for it); on the other files with errors every combination just runs.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "norvel-language/support_lang.hpp"
#include "platform/text/utf8.hpp"
#include "rule_set_fixture.hpp"
#include "switch_combinations.hpp"
#include "zarvek-norvel/language.hpp"

namespace {

using norvel_language::SupportLang;
using zarvek_norvel::NorvelRuleSet;
using zarvek_norvel::testing::describe;
using zarvek_norvel::testing::name_of;
using zarvek_norvel::testing::RuleSpec;
using zarvek_norvel::testing::switch_combinations;

// The kinds of node that the shapes put a call inside, whose rules see a wrong cut: a call that
// the whole parse reads inside a function expression, a class expression, an `else` or a `do`
// is read elsewhere by a parse of a region cut before the function or class.
// (After `return`, `yield` and `await` the grammars end the statement at the line feed, and the
// TypeScript grammars read no `new` of a function or class there either: rules inside a function
// or class declaration see those cuts.)
constexpr const char* kJsKinds[] = {
    "function_declaration", "function_expression", "class_declaration", "class",
    "method_definition",    "if_statement",        "else_clause",       "do_statement",
    "labeled_statement",    "switch_case",         "switch_default",    "statement_block",
    "throw_statement",      "unary_expression",    "binary_expression", "class_heritage",
    "expression_statement", "for_statement",       "call_expression"};
constexpr const char* kPythonKinds[] = {"function_definition", "class_definition",    "decorated_definition",
                                        "if_statement",        "else_clause",         "block",
                                        "case_clause",         "expression_statement"};

// A rule per kind that finds the call inside that kind, and one that finds every call.
std::vector<RuleSpec> shape_rules() {
  std::vector<RuleSpec> rules;
  const auto add = [&](SupportLang lang, const std::string& prefix, const std::string& pattern, const auto& kinds) {
    rules.push_back(RuleSpec{lang, prefix + "-call", fmt::format(R"j({{"pattern": "{}"}})j", pattern), "call"});
    for (const std::string kind : kinds) {
      rules.push_back(RuleSpec{
          lang, prefix + "-in-" + kind,
          fmt::format(R"j({{"pattern": "{}", "inside": {{"kind": "{}", "stopBy": "end"}}}})j", pattern, kind), "in"});
    }
  };
  add(SupportLang::JavaScript, "js", "console.$M($$$)", kJsKinds);
  add(SupportLang::TypeScript, "ts", "console.$M($$$)", kJsKinds);
  add(SupportLang::Tsx, "tsx", "console.$M($$$)", kJsKinds);
  add(SupportLang::Python, "py", "print($$$)", kPythonKinds);
  return rules;
}

// What is expected of a generated file beyond the grammar's own reading of it.
enum class ErrorPlace {
  None,      // the shape is valid code, or reads as the grammar reads it, error or not
  Caught,    // the shape's error is one that the scanners must catch: the file is parsed whole
  HitLine,   // an error put on the line of a hit
  Elsewhere  // an error put anywhere: every combination runs, no more
};

struct Shape {
  std::string name;
  std::string text;
  ErrorPlace errors = ErrorPlace::None;
};

struct GeneratedFile {
  std::string path;
  std::string text;
  std::string shapes;  // the names of its shapes, for messages
  ErrorPlace errors = ErrorPlace::None;
};

// `text` with every line indented by `indent`.
std::string indented(const std::string& text, const std::string& indent) {
  std::string out;
  bool line_start = true;
  for (const char c : text) {
    if (line_start && c != '\n') out += indent;
    out += c;
    line_start = c == '\n';
  }
  return out;
}

std::size_t pick(std::mt19937& random, std::size_t count) {
  return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
}

// ---- JavaScript, TypeScript and TSX ----

// A declaration that holds a call: a function, or a class whose method holds it.
std::string js_declaration(bool is_class, std::size_t n) {
  if (is_class) return fmt::format("class K{0} {{\n  m() {{\n    console.log({0});\n  }}\n}}", n);
  return fmt::format("function g{0}() {{\n  console.log({0});\n}}", n);
}

// The line before a function or class that ends in a keyword taking an operand, and what follows
// the declaration to complete the statement. The grammar reads the declaration as the operand.
std::pair<std::string, std::string> keyword_line(const std::string& keyword, std::size_t n) {
  if (keyword == "in" || keyword == "instanceof") return {fmt::format("x{} = a {}\n", n, keyword), ";\n"};
  if (keyword == "throw" || keyword == "return") return {keyword + "\n", ";\n"};
  if (keyword == "else") return {"if (a) f(); else\n", "\n"};
  if (keyword == "do") return {"do\n", "\nwhile (0);\n"};
  if (keyword == "extends") return {fmt::format("class A{} extends\n", n), " {}\n"};
  return {fmt::format("x{} = {}\n", n, keyword), ";\n"};
}

constexpr const char* kOperandKeywords[] = {"typeof", "void", "delete", "new",   "in",    "instanceof", "throw",
                                            "else",   "do",   "return", "yield", "await", "extends"};

// What a JavaScript-family file's grammar reads besides JavaScript.
struct JsDialect {
  bool jsx = false;
  bool typescript = false;
};

JsDialect dialect_of(const std::string& path) {
  if (path.ends_with(".tsx")) return JsDialect{true, true};
  if (path.ends_with(".ts")) return JsDialect{false, true};
  return JsDialect{true, false};
}

// JSX whose text, attributes or children read as statements, strings, templates or comments
// where an expression may start: after "=", an `if` header, an arrow, in a substitution.
std::string jsx_shape(std::mt19937& random, std::size_t n) {
  constexpr const char* kDeclarations[] = {"function g{0}() {{console.log({0})}}",
                                           "async function g{0}() {{console.log({0})}}",
                                           "export function g{0}() {{console.log({0})}}"};
  constexpr const char* kTexts[] = {"hello;", "{x}", "it's", "/* a", "`"};
  // the declaration is followed by a line of text that a cut after it could start a statement with
  constexpr const char* kShapes[] = {
      "const a{0} = <div>\n  {1}\n{2}\nbye\n</div>;\n",
      "var a{0} = <p>`</p>;\nvar t{0} = `\nx;\n{2}\nbye\n`;\nvar b{0} = <p>`</p>;\n",
      "if (a) <p>{1}\n{2}\nbye\n</p>;\n",
      "let f{0} = () => <>\n  <i>{1}</i>\n{2}\nbye\n</>;\n",
      "let e{0} = <a b=\"}}\" c='{{' d={{() => {{\n  console.log({0});\n}}}} // {1}\n  {{...p}} f=<g/>>\n  {{`${{<i>{1}</i>}}`}}\n{2}\nbye\n</a>;\n",
      "let s{0} = `${{<b>\n{1}\n{2}\nbye\n</b>}}`;\n",
  };
  return fmt::format(fmt::runtime(kShapes[pick(random, std::size(kShapes))]), n,
                     kTexts[pick(random, std::size(kTexts))],
                     fmt::format(fmt::runtime(kDeclarations[pick(random, std::size(kDeclarations))]), n));
}

// A function or class declaration followed on its line by more code whose last block is a function
// body, with a line after it that the grammar reads as a call of that function, or by a `do`
// loop whose `while` is on the next line.
std::string packed_line_shape(std::mt19937& random, std::size_t n) {
  constexpr const char* kSeparators[] = {"", " ", "\r", "\xE2\x80\xA8"};
  constexpr const char* kFirsts[] = {"function k{0}() {{}}", "class Q{0} {{}}"};
  switch (pick(random, 6)) {
    case 0: return fmt::format("function k{0}() {{}} export default function () {{console.log({0})}}\n(x);\n", n);
    case 1: return fmt::format("function k{0}() {{}} do {{}}\nwhile (console.log({0}));\n", n);
    default: break;
  }
  return fmt::format(fmt::runtime(kFirsts[pick(random, std::size(kFirsts))]), n) +
         kSeparators[pick(random, std::size(kSeparators))] +
         fmt::format("x{0} = function g{0}() {{console.log({0})}}\n(x);\n", n);
}

// A function or class declaration and a line after it, perhaps after a lone carriage return, a
// blank or comment line or a Unicode space, that goes on with it read as an expression (or, for
// the last line, that does not).
std::string continued_line_shape(std::mt19937& random, std::size_t n, const JsDialect& dialect) {
  constexpr const char* kBreaks[] = {"\n", "\r", "\r\n", "\n\n", "\n// c\n", "\n\xC2\xA0", "\xE2\x80\xA8"};
  constexpr const char* kLines[] = {".x;",   "?.x;",          ", x;", "? a : b;", "* 2;", "&& x;", "|| x;",
                                    "in x;", "instanceof X;", "(x);", "[0];",     "`t`;", "+ 1;",  "x;"};
  constexpr const char* kTypeScriptLines[] = {"as any;", "satisfies X;"};
  const bool typescript_line = dialect.typescript && pick(random, 4) == 0;
  const std::string line = typescript_line ? kTypeScriptLines[pick(random, std::size(kTypeScriptLines))]
                                           : kLines[pick(random, std::size(kLines))];
  return js_declaration(pick(random, 2) == 0, n) + kBreaks[pick(random, std::size(kBreaks))] + line + "\n";
}

enum class JsShapeKind { OperandKeyword, Labelled, ElseIf, Switch, Jsx, PackedLine, ContinuedLine, Brackets, Nul };

// A shape of statements; `n` numbers its names.
// The shapes of errors that the scanners must catch come less often than the others, so that
// most files are valid.
Shape js_shape(std::mt19937& random, std::size_t n, const JsDialect& dialect) {
  using enum JsShapeKind;
  // each as often as it is listed
  constexpr JsShapeKind kDraws[] = {
      OperandKeyword, OperandKeyword, OperandKeyword, OperandKeyword, Labelled, ElseIf, Switch, Jsx, Jsx,
      PackedLine,     PackedLine,     ContinuedLine,  ContinuedLine,  Brackets, Nul};
  JsShapeKind kind = kDraws[pick(random, std::size(kDraws))];
  while (kind == Jsx && !dialect.jsx) kind = kDraws[pick(random, std::size(kDraws))];
  switch (kind) {
    case Jsx: return Shape{"JSX that reads as statements", jsx_shape(random, n)};
    case PackedLine: return Shape{"a declaration's line going on past its body", packed_line_shape(random, n)};
    case ContinuedLine: return Shape{"a line going on with a declaration", continued_line_shape(random, n, dialect)};
    case OperandKeyword: {
      const std::string keyword = kOperandKeywords[pick(random, std::size(kOperandKeywords))];
      const bool is_class = pick(random, 2) == 0;
      const auto [before, after] = keyword_line(keyword, n);
      return Shape{fmt::format("`{}` ending the line before a {}", keyword, is_class ? "class" : "function"),
                   before + js_declaration(is_class, n) + after};
    }
    case Labelled: {
      constexpr const char* kLabelled[] = {
          "l{0}:\nfunction g{0}() {{\n  console.log({0});\n}}\n",
          "l{0}: for (;;) {{\n  console.log({0});\n  break l{0};\n}}\n",
          "l{0}:\n{{\n  console.log({0});\n}}\n",
          "l{0}: {{\n  console.log({0});\n  break l{0};\n}}\n",
          "l{0}:\nclass K{0} {{\n  m() {{\n    console.log({0});\n  }}\n}}\n",
      };
      if (pick(random, 4) == 0) {
        constexpr const char* kDefaults[] = {"function () {{\n  console.log({0});\n}}\n(x);\n",
                                             "class {{\n  m() {{\n    console.log({0});\n  }}\n}}\n(x);\n",
                                             "function g{0}() {{\n  console.log({0});\n}}\n(x);\n"};
        return Shape{"a default export",
                     "export default " + fmt::format(fmt::runtime(kDefaults[pick(random, std::size(kDefaults))]), n)};
      }
      return Shape{"a labelled statement", fmt::format(fmt::runtime(kLabelled[pick(random, std::size(kLabelled))]), n)};
    }
    case ElseIf: {
      constexpr const char* kChains[] = {
          "if (a) f(); else if (b) g(); else if (c) {{\n  console.log({0});\n}} else h();\n",
          "if (a) {{ f(); }} else if (b) {{ console.log({0}); }} else {{ h(); }}\n",
          "if (a) f(); else if (b)\n  console.log({0});\nelse h();\n",
          "if (a) f(); else\nif (b) {{\n  console.log({0});\n}}\n",
          "if (a) f(); else if (b) {{\n  g();\n}} else\nfunction g{0}() {{\n  console.log({0});\n}}\n",
      };
      return Shape{"an else-if chain", fmt::format(fmt::runtime(kChains[pick(random, std::size(kChains))]), n)};
    }
    case Switch: {
      constexpr const char* kSwitches[] = {
          "switch (v) {{\n  case 1: {{\n    console.log({0});\n    break;\n  }}\n  case 2:\n  default: {{\n    "
          "console.log({0});\n  }}\n}}\n",
          "switch (v) {{\n  case 1: {{ console.log({0}); }}\n  default:\n    f();\n}}\n",
          "switch (v) {{\n  case 1: {{\n    f();\n  }}\n  console.log({0});\n  default: {{\n  }}\n}}\n",
      };
      return Shape{"a block under a case label",
                   fmt::format(fmt::runtime(kSwitches[pick(random, std::size(kSwitches))]), n)};
    }
    case Brackets: {
      constexpr const char* kPairs[] = {"(}", "[}", "(]", "[)"};
      const std::string pair = kPairs[pick(random, std::size(kPairs))];
      if (pick(random, 2) == 0) {
        return Shape{"brackets " + pair, fmt::format("function k{0}() {{\n  {1}\n  console.log({0});\n}}\n", n, pair),
                     ErrorPlace::Caught};
      }
      return Shape{"brackets " + pair + " after a block",
                   fmt::format("{{{{}}}}\nfunction k{0}(){{\n{1}\nconsole.o(``)\n}}\n", n, pair), ErrorPlace::Caught};
    }
    case Nul: {
      constexpr const char* kQuoted[] = {"\"a{}b\"", "'a{}b'", "`a{}b`"};
      const std::string quoted = fmt::format(fmt::runtime(kQuoted[pick(random, std::size(kQuoted))]), '\0');
      return Shape{"a NUL in a string",
                   fmt::format("var s{0} = {1};\n{2}\n", n, quoted, js_declaration(pick(random, 2) == 0, n)),
                   ErrorPlace::Caught};
    }
  }
  return Shape{};
}

// A filler statement, with or without its ";".
std::string js_filler(std::mt19937& random, std::size_t n) {
  constexpr const char* kFillers[] = {"var f{0} = {0}", "const c{0} = [{0}, {0}]", "h{0}(x)", "let o{0} = {{ a: {0} }}",
                                      "x = y / {0}"};
  std::string line = fmt::format(fmt::runtime(kFillers[pick(random, std::size(kFillers))]), n);
  if (pick(random, 4) != 0) line += ";";
  return line + "\n";
}

// The wrapper that a shape's keyword needs when it is put inside a function.
std::string js_wrapper(const std::string& shape_name, std::size_t n) {
  if (shape_name.starts_with("`yield`")) return fmt::format("function* w{}() {{\n", n);
  if (shape_name.starts_with("`await`")) return fmt::format("async function w{}() {{\n", n);
  return fmt::format("function w{}() {{\n", n);
}

// ---- Python ----

std::string python_definition(std::size_t n) { return fmt::format("def w{0}():\n    print({0})\n", n); }

Shape python_shape(std::mt19937& random, std::size_t n) {
  const std::size_t drawn = pick(random, 10);
  switch (drawn < 2 ? drawn : 2 + (drawn - 2) / 2) {
    case 0: {
      constexpr const char* kStrings[] = {"\"{1}\"\"\"\ndef w{0}():print(e)\n\"\"\n", "x{0} = '{1}'\n",
                                          "s{0} = \"\"\"{1}\"\"\"\n", "b{0} = b\"{1}\"\n"};
      const std::string text = fmt::format(fmt::runtime(kStrings[pick(random, std::size(kStrings))]), n, '\0');
      return Shape{"a NUL in a string", text + python_definition(n), ErrorPlace::Caught};
    }
    case 1: {
      constexpr const char* kPairs[] = {"(]", "[}", "{)", "(}"};
      const std::string pair = kPairs[pick(random, std::size(kPairs))];
      if (pick(random, 2) == 0)
        return Shape{"brackets " + pair, "x = " + pair + "\n" + python_definition(n), ErrorPlace::Caught};
      return Shape{"brackets " + pair + " in a definition",
                   fmt::format("def k{0}():\n    y = {1}\n    print({0})\n", n, pair), ErrorPlace::Caught};
    }
    case 2: {
      constexpr const char* kContinued[] = {
          "x{0} = 1 + \\\n    2\ndef w{0}():\n    print({0})\n",
          "x{0} = [\n1,\n]\ndef w{0}():\n    print({0})\n",
          "s{0} = \"\"\"\ndef w{0}():\n    print({0})\n\"\"\"\n",
          "x{0} = (1 +\n2); print({0})\n",
          "s{0} = 'a\\\nprint({0})'\n",
      };
      return Shape{"a continued line", fmt::format(fmt::runtime(kContinued[pick(random, std::size(kContinued))]), n)};
    }
    case 3: {
      constexpr const char* kCompound[] = {
          "if a: pass\nelse:\n    def w{0}():\n        print({0})\n",
          "@dec\ndef w{0}():\n    print({0})\n",
          "match v:\n    case 1:\n        def w{0}():\n            print({0})\n    case _:\n        pass\n",
          "class K{0}:\n    def m(self):\n        print({0})\n    x = 1\n",
          "try:\n    print({0})\nexcept E:\n    pass\nfinally:\n    print({0})\n",
          "def o{0}():\n    a = 1\n    def w{0}():\n        print({0})\n    return w{0}\n",
      };
      return Shape{"a compound statement", fmt::format(fmt::runtime(kCompound[pick(random, std::size(kCompound))]), n)};
    }
    default: return Shape{"statements on one line", fmt::format("x{0} = 1; print({0})\nif a: print({0})\n", n)};
  }
}

std::string python_filler(std::mt19937& random, std::size_t n) {
  constexpr const char* kFillers[] = {"f{0} = {0}", "h{0}(x)", "import os", "d{0} = {{'a': {0}}}",
                                      "y{0} = [i for i in range({0})]"};
  return fmt::format(fmt::runtime(kFillers[pick(random, std::size(kFillers))]), n) + "\n";
}

// ---- Files ----

// `text` with `junk` put at `at`.
std::string with_junk(const std::string& text, std::size_t at, const std::string& junk) {
  return text.substr(0, at) + junk + text.substr(at);
}

// A file of `path`'s language: filler statements with two to four shapes in between, each at the
// top level or (by turns at random) inside a function, with filler enough that the regions of
// the hits stay well under the share past which a file is parsed whole.
GeneratedFile generated_file(std::mt19937& random, const std::string& path, bool python) {
  GeneratedFile file{path, "", "", ErrorPlace::None};
  std::size_t n = 0;
  const auto filler = [&](std::size_t lines) {
    for (std::size_t i = 0; i < lines; ++i) file.text += python ? python_filler(random, n++) : js_filler(random, n++);
  };
  const std::size_t shapes = 2 + pick(random, 3);
  // one file in four holds one shape that the scanners must give up on, its first
  const bool caught_error = pick(random, 4) == 0;
  for (std::size_t s = 0; s < shapes; ++s) {
    filler(10 + pick(random, 20));
    Shape shape = python ? python_shape(random, n++) : js_shape(random, n++, dialect_of(path));
    while ((shape.errors == ErrorPlace::Caught) != (caught_error && s == 0)) {
      shape = python ? python_shape(random, n++) : js_shape(random, n++, dialect_of(path));
    }
    const bool nested = pick(random, 2) == 0;
    std::string text = shape.text;
    if (nested && python) {
      text = fmt::format("def w{}x():\n", n) + indented(text, "    ");
    } else if (nested) {
      text = js_wrapper(shape.name, n) + indented(text, "  ") + "}\n";
    }
    file.text += text;
    file.shapes += (file.shapes.empty() ? "" : ", ") + shape.name + (nested ? " (in a function)" : "");
    if (shape.errors == ErrorPlace::Caught) file.errors = ErrorPlace::Caught;
  }
  filler(10 + pick(random, 20));
  // now and then an error of another kind: on the line of a hit, or anywhere
  if (file.errors == ErrorPlace::None && pick(random, 6) == 0) {
    const std::string junk = python ? (pick(random, 2) == 0 ? "$ " : ":: ") : (pick(random, 2) == 0 ? "=> " : ":: ");
    if (pick(random, 2) == 0) {
      const std::size_t hit = file.text.find(python ? "print(" : "console.");
      if (hit != std::string::npos) {
        file.text = with_junk(file.text, hit, junk);
        file.errors = ErrorPlace::HitLine;
        file.shapes += ", an error before a hit";
      }
    } else {
      std::size_t at = pick(random, file.text.size());
      while (at > 0 && file.text[at - 1] != '\n') --at;
      file.text = with_junk(file.text, at, junk);
      file.errors = ErrorPlace::Elsewhere;
      file.shapes += ", an error somewhere";
    }
  }
  return file;
}

// `count` files of each language from one seed.
std::vector<GeneratedFile> generated_files(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<GeneratedFile> files;
  for (std::size_t i = 0; i < count; ++i) {
    files.push_back(generated_file(random, fmt::format("gen/{}.js", i), false));
    files.push_back(generated_file(random, fmt::format("gen/{}.ts", i), false));
    files.push_back(generated_file(random, fmt::format("gen/{}.tsx", i), false));
    files.push_back(generated_file(random, fmt::format("gen/{}.py", i), true));
  }
  return files;
}

// Whether the grammar reads the text without an error.
bool reads_without_error(const GeneratedFile& file) {
  const auto lang = norvel_language::support_lang_from_path(file.path);
  const auto valid = platform::Utf8View::validate(file.text);
  if (!lang || !valid) return false;
  const auto parsed = zarvek_norvel::parse_source(*lang, *valid, {});
  return parsed && !parsed->root.root().has_error();
}

// The text with its control characters but the line feed shown, for messages.
std::string shown(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n') {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
    } else {
      out += c;
    }
  }
  return out;
}

TEST(GeneratedShapes, EverySwitchCombinationGivesTheSameFindings) {
  std::vector<NorvelRuleSet> sets;
  for (const auto& switches : switch_combinations()) {
    sets.push_back(zarvek_norvel::testing::rule_set(shape_rules(), switches));
  }
  const std::vector<GeneratedFile> files = generated_files(120, 46);
  std::size_t compared = 0;
  std::size_t valid = 0;
  std::size_t with_findings = 0;
  std::size_t differing = 0;
  for (const GeneratedFile& file : files) {
    const bool without_error = reads_without_error(file);
    valid += without_error ? 1 : 0;
    const bool expect_same = without_error || file.errors == ErrorPlace::Caught || file.errors == ErrorPlace::HitLine;
    const std::string reference = describe(zarvek_norvel::testing::scan(sets[0], file.path, file.text));
    with_findings += reference.empty() ? 0 : 1;
    compared += expect_same ? 1 : 0;
    for (std::size_t i = 1; i < sets.size(); ++i) {
      const std::string findings = describe(zarvek_norvel::testing::scan(sets[i], file.path, file.text));
      if (!expect_same || findings == reference) continue;
      // the first few in full; the rest counted
      if (differing++ < 5) {
        ADD_FAILURE() << file.path << " (" << file.shapes << ") with " << name_of(switch_combinations()[i]) << ":\n"
                      << findings << "instead of\n"
                      << reference << "in\n"
                      << shown(file.text);
      }
    }
  }
  EXPECT_EQ(differing, 0u) << "scans that differ from the whole parse";
  // most files are valid, most give findings, and the regions were used
  EXPECT_GT(valid, files.size() / 2);
  EXPECT_GT(compared, files.size() * 3 / 4);
  EXPECT_GT(with_findings, files.size() * 3 / 4);
  EXPECT_GT(sets[7].counters().region_files.load(), files.size() / 4);
}

// Every rule finds something in the files that the grammar reads without an error, so that a
// finding lost or invented under any of them would show.
TEST(GeneratedShapes, EveryRuleFindsSomething) {
  const NorvelRuleSet set = zarvek_norvel::testing::rule_set(
      shape_rules(), zarvek_norvel::ScanSwitches{.prefilter = false, .regions = false, .subtree_skipping = false});
  std::string all;
  for (const GeneratedFile& file : generated_files(120, 46)) {
    if (reads_without_error(file)) all += describe(zarvek_norvel::testing::scan(set, file.path, file.text));
  }
  for (const RuleSpec& rule : shape_rules()) {
    EXPECT_NE(all.find(rule.id + " "), std::string::npos) << rule.id << " should find something";
  }
}

}  // namespace

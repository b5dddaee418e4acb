// The comments that the suppression scan reads in a JavaScript-family file are the grammar's:
// the texts where the language and a lexer part; a differential against the whole parse over
// generated files, the class table and the tables of unproven slash and element contexts, where
// the comments read around the markers are the whole parse's; what the parse around the markers
// costs; the tree handed over by a caller; and the lexer kept for a parse that is stopped.
#include "zarvek-core/suppress/grammar_comments.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "norvel-core/node_iteration.hpp"
#include "norvel-language/support_lang.hpp"
#include "support/runaway_sources.hpp"
#include "support/slash_contexts.hpp"
#include "zarvek-core/suppress/comment_spans.hpp"
#include "zarvek-norvel/language.hpp"
#include "zarvek-norvel/region_choice.hpp"

namespace {

using namespace zarvek_core;
using norvel_language::SupportLang;

platform::Utf8View valid(const std::string& text) { return *platform::Utf8View::validate(text); }

std::vector<std::string> texts(std::string_view text, const std::vector<ByteRange>& ranges) {
  std::vector<std::string> out;
  for (const ByteRange& range : ranges) out.emplace_back(text.substr(range.start, range.end - range.start));
  return out;
}

const std::string kDirective = "zarvek: ignore-file[file-size-guard]";

struct Case {
  const char* name;
  std::string path;
  std::string text;
  std::vector<std::string> comments;
  std::vector<std::string> strings = {};
};

// Where a lexer of its own reads otherwise than the language, and what the language reads.
std::vector<Case> class_table() {
  const std::string d = kDirective;
  return {
      {"a line comment ends at CR", "a.js", "x = 1; // c\rvar q = ' " + d + "';\n", {" c"}},
      {"a line comment ends at U+2028", "a.js", "x = 1; // c\u2028var q = ' " + d + "';\n", {" c"}},
      {"a line comment ends at U+2029", "a.ts", "x = 1; // c\u2029var q = ' " + d + "';\n", {" c"}},
      {"a backslash before CR LF continues a string", "a.js", "var q = 'a\\\r\n// " + d + " ';\n", {}},
      {"a backquote in the hash-bang line opens no template",
       "a.js",
       "#!/usr/bin/env node `\nx = `\n// " + d + "\n`;\n",
       {"/usr/bin/env node `"},
       {"`\n// " + d + "\n`"}},
      {"a backquote in an HTML-like opening comment",
       "a.js",
       "<!-- `\nx = `\n// " + d + "\n`;\n",
       {" `"},
       {"`\n// " + d + "\n`"}},
      {"a backquote in an HTML-like closing comment",
       "a.js",
       "x = 1;\n--> `\nx = `\n// " + d + "\n`;\n",
       {" `"},
       {"`\n// " + d + "\n`"}},
      // the language reads code after the CR, which the grammar keeps in the comment: what follows
      // there on that line silences nothing
      {"an HTML-like comment ends at CR", "a.js", "<!-- c\rx = 1; // d\n", {" c"}},
      {"JSX text", "a.tsx", "x = <p>\n  // " + d + "\n</p>;\n", {}},
      {"a JSX attribute string over two lines", "a.jsx", "x = <p title=\"a\n// " + d + "\">b</p>;\n", {}},
      {"a regular expression first in a tagged template's substitution",
       "a.js",
       "x = String.raw`${/[//] " + d + "/.test(s) ? 1 : 2}`;\n",
       {}},
      {"a comment after a JSX closing tag", "a.jsx", "x = <p>a</p>; // " + d + "\n", {" " + d}},
      {"a comment after a TSX closing tag", "a.tsx", "console.log(<p>a</p>); // c\n", {" c"}},
      {"a comment after a self-closing tag", "a.jsx", "x = <br/>; // c\n", {" c"}},
      {"a comment in a JSX expression", "a.jsx", "x = <p>{/* c */}</p>;\n", {" c "}},
      {"a division after an object", "a.js", "x = {} / 2; // c\n", {" c"}},
      {"a block comment in a template's substitution",
       "a.ts",
       "x = `\n${a /* c */}`;\n",
       {" c "},
       {"`\n${a /* c */}`"}},
      {"a template nested in a substitution is not recorded", "a.js", "x = `a${`\n`}`;\n", {}, {"`a${`\n`}`"}},
      {"an unterminated block comment is no comment", "a.js", "x = 1;\n/* c\n// d\n", {" d"}},
  };
}

SupportLang language_of(std::string_view path) { return *norvel_language::support_lang_from_path(path); }

// The tree reader on the grammar's parse of the whole text.
CommentSpans whole_reading(SupportLang lang, const std::string& text) {
  const auto parsed = zarvek_norvel::parse_source(lang, valid(text), {});
  return parsed ? tree_comment_spans(*parsed) : CommentSpans{};
}

TEST(GrammarComments, AreWhatTheLanguageReads) {
  for (const Case& c : class_table()) {
    const CommentSpans spans = whole_reading(language_of(c.path), c.text);
    EXPECT_EQ(texts(c.text, spans.comments), c.comments) << c.name;
    EXPECT_EQ(texts(c.text, spans.strings), c.strings) << c.name;
  }
}

// The grammar's comments as any reader of its tree finds them: each node of a comment kind, its
// opener and closer left out, a line-like one cut at its first line terminator; and each template
// literal holding a line feed that no other template holds.
CommentSpans oracle_spans(SupportLang lang, const std::string& text) {
  CommentSpans spans;
  const auto parsed = zarvek_norvel::parse_source(lang, valid(text), {});
  if (!parsed) return spans;
  const auto cut = [&](std::size_t from, std::size_t end) {
    for (const std::string_view stop : {"\n", "\r", "\u2028", "\u2029"}) {
      const std::size_t at = text.find(stop, from);
      if (at < end) end = at;
    }
    return end;
  };
  const auto outermost = [](norvel_core::Node node) {
    for (auto up = node.parent(); up; up = up->parent()) {
      if (up->kind() == "template_string") return false;
    }
    return true;
  };
  for (const norvel_core::Node node : norvel_core::pre_order(parsed->root.root())) {
    const std::size_t start = node.start_byte();
    const std::size_t end = node.end_byte();
    const std::string_view kind = node.kind();
    if (kind == "comment" && text.compare(start, 2, "/*") == 0) {
      spans.comments.push_back({start + 2, end - 2});
    } else if (kind == "comment") {
      spans.comments.push_back({start + 2, end});
    } else if (kind == "hash_bang_line") {
      spans.comments.push_back({start + 2, cut(start + 2, end)});
    } else if (kind == "html_comment") {
      const std::size_t opener = text.compare(start, 4, "<!--") == 0 ? 4 : 3;
      spans.comments.push_back({start + opener, cut(start + opener, end)});
    } else if (kind == "template_string" && text.substr(start, end - start).find('\n') != std::string::npos &&
               outermost(node)) {
      spans.strings.push_back({start, end});
    }
  }
  return spans;
}

struct Grammar {
  unsigned bit;
  SupportLang lang;
  const char* path;
};

constexpr Grammar kGrammars[] = {{zarvek_testing::kJs, SupportLang::JavaScript, "a.jsx"},
                                 {zarvek_testing::kTs, SupportLang::TypeScript, "a.ts"},
                                 {zarvek_testing::kTsx, SupportLang::Tsx, "a.tsx"}};

// Pieces that a lexer of its own may read otherwise than the grammar, put together at random:
// comments ended by every line terminator, strings continued over CR LF, templates with
// substitutions holding regular expressions and comments, JSX text and attributes holding
// comment openers, HTML-like comments at a line's start, divisions after brackets and names.
std::string generated_file(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "x = 1; // c\n",
      "x = 1; // c\rvar q = ' // e';\n",
      "x = 1; // c\u2028var q = '/* e */';\n",
      "x = 1; // c\u2029y = 2;\n",
      "var q = 'a\\\r\n// e ';\n",
      "var q = \"a\\\n/* e */\";\n",
      "<!-- `\n",
      "--> `\n",
      "<!-- c\ry = `// e`;\n",
      "x = `\n// e\n${/[//]/.test(s) /* c */}`;\n",
      "x = String.raw`${/[//] e/.test(s) ? 1 : 2}`;\n",
      "x = `a${`b${c // d\n}`}`;\n",
      "x = <p>\n  // e\n</p>;\n",
      "x = <p title=\"a\n// e\">b</p>;\n",
      "x = <p>a</p>; // c\n",
      "console.log(<p>{/* c */}a</p>); // c\n",
      "x = <br/>; // c\n",
      "x = {} / 2; // c\n",
      "x = a++ / 2; // c\n",
      "x = f(a) / 2 / 1; // c\n",
      "x = /[/*]/.source; /* c */\n",
      "if (a) /`/.test(s); // c `\n",
      "x = a\n/ 2; /** c */\n",
      "/* a\n * b */\n",
      "x = '/*'; y = \"*/\"; // c\n",
  };
  std::string text;
  if (random() % 4 == 0) text += "#!/usr/bin/env node `\n";
  const std::size_t count = 2 + random() % 8;
  for (std::size_t i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
  return text;
}

// The markers of the differential: a directive's, and texts that the generated pieces and the
// tables put in comments, templates, strings and regular expressions, so that the comments are
// wanted around them in every context that the tables hold.
const std::vector<std::string_view> kMarkers = {"zarvek:", " c", " e", "`"};

// The 1-based line of each offset of `text`, as the directive of that line is placed.
std::vector<std::size_t> lines_of(const std::string& text) {
  std::vector<std::size_t> lines(text.size() + 1, 1);
  for (std::size_t i = 0; i < text.size(); ++i) lines[i + 1] = lines[i] + (text[i] == '\n' ? 1 : 0);
  return lines;
}

// Of a reading, what a directive can stand in or be tested against: the comments that hold a
// marker, and the templates that end on a line that holds one.
CommentSpans needed(const std::string& text, const CommentSpans& reading) {
  std::vector<std::pair<std::size_t, std::size_t>> occurrences;
  for (const std::string_view marker : kMarkers) {
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
      occurrences.emplace_back(at, at + marker.size());
    }
  }
  const std::vector<std::size_t> lines = lines_of(text);
  CommentSpans out;
  for (const ByteRange& comment : reading.comments) {
    if (std::any_of(occurrences.begin(), occurrences.end(),
                    [&](const auto& o) { return comment.start <= o.first && o.second <= comment.end; })) {
      out.comments.push_back(comment);
    }
  }
  for (const ByteRange& string : reading.strings) {
    if (std::any_of(occurrences.begin(), occurrences.end(),
                    [&](const auto& o) { return lines[o.first] == lines[string.end - 1]; })) {
      out.strings.push_back(string);
    }
  }
  return out;
}

bool within(const std::vector<ByteRange>& part, const std::vector<ByteRange>& whole) {
  return std::all_of(part.begin(), part.end(), [&](const ByteRange& range) {
    return std::find(whole.begin(), whole.end(), range) != whole.end();
  });
}

struct Differential {
  std::size_t compared = 0;
  std::size_t by_regions = 0;

  void compare(const std::string& description, const std::string& text, unsigned dialects) {
    for (const Grammar& grammar : kGrammars) {
      if ((dialects & grammar.bit) == 0) continue;
      ++compared;
      const std::string where = description + " in " + grammar.path + ":\n" + text;
      const CommentSpans oracle = oracle_spans(grammar.lang, text);
      // the tree reader reads the whole parse as any reader of the tree does
      const CommentSpans whole = whole_reading(grammar.lang, text);
      EXPECT_EQ(whole.comments, oracle.comments) << where;
      EXPECT_EQ(whole.strings, oracle.strings) << where;
      // the scan reads no comment that the whole parse does not, and every one that it needs
      CommentParse took;
      const CommentSpans scan = slash_file_comment_spans(grammar.path, valid(text), {}, kMarkers, &took);
      by_regions += took.regions ? 1 : 0;
      EXPECT_TRUE(within(scan.comments, oracle.comments)) << where;
      EXPECT_TRUE(within(scan.strings, oracle.strings)) << where;
      const CommentSpans scan_needs = needed(text, scan);
      const CommentSpans oracle_needs = needed(text, oracle);
      EXPECT_EQ(scan_needs.comments, oracle_needs.comments) << where;
      EXPECT_EQ(scan_needs.strings, oracle_needs.strings) << where;
    }
  }
};

// Statements around markers, put together at random for one grammar, with plain statements
// between them, so that the statement scanner cuts the file and the comments are read from a
// parse around the markers: markers in line and block comments, strings, regular expressions,
// templates and JSX that span lines, on a template's last line, in bodies, in the header and
// footer of a bundle's body, on the line after a declaration, in a statement that a
// declaration's end lets begin with "(", "/" or "#!", next to syntax errors and an HTML-like
// comment. "@" stands for a number of the piece's own.
std::string region_file(std::mt19937& random, unsigned dialect) {
  using zarvek_testing::kAllDialects;
  using zarvek_testing::kJs;
  using zarvek_testing::kTs;
  using zarvek_testing::kTsx;
  struct Piece {
    const char* text;
    unsigned dialects;
  };
  static const std::vector<Piece> pieces = {
      {"let a@ = 1; // zarvek: ignore[r]\n", kAllDialects},
      {"/* zarvek: ignore[r]\n * e */\nlet b@ = 2;\n", kAllDialects},
      {"let s@ = 'zarvek: ignore[r] // c';\n", kAllDialects},
      {"let t@ = `\nzarvek: ignore[r] // c\n${a /* zarvek: e */}\n`;\n", kAllDialects},
      {"let u@ = `a\nb`; // zarvek: ignore[r]\n", kAllDialects},
      {"let v@ = `a\nzarvek: ignore[r]`; // c\n", kAllDialects},
      {"const e@ = <p>\n  // zarvek: ignore[r]\n  {/* zarvek: e */}\n</p>;\n", kJs | kTsx},
      {"const at@ = <p title=\"a\n// zarvek: ignore[r]\">b</p>; // c\n", kJs | kTsx},
      {"const r@ = /zarvek: [//]/.source; // c\n", kAllDialects},
      {"function f@(a) {\n  const x = a + 1;\n  return x; // zarvek: ignore[r]\n}\n", kAllDialects},
      {"function g@() {}\n// zarvek: ignore[r]\nlet z@ = 1;\n", kAllDialects},
      {"function h@() {};\n(h@)(); // zarvek: ignore[r]\n", kAllDialects},
      {"function k@() {};\n/zarvek: [/]/.test(s); // c\n", kAllDialects},
      {"function q@() {};\n#! zarvek: ignore[r]\n", kAllDialects},
      // after an object, the division would hide the regular expression's "//" no more
      {"function d@() {};\n/[//] zarvek: ignore[r]/.source[\n0];\n", kAllDialects},
      {"function j@() {};\n<p>\n// zarvek: ignore[r]\n</p>;\n", kJs | kTsx},
      {"x = {\n  a: 1, // zarvek: ignore[r]\n}\n", kAllDialects},
      {"x = {}\n", kAllDialects},
      {"x = {} // zarvek: ignore[r]\n", kAllDialects},
      {"class C@ {\n  m() {\n    return 1; // zarvek: ignore[r]\n  }\n}\n", kAllDialects},
      {"var lib@ = {}; ((module) => {\n\"use strict\";\nvar v = 1;\nfunction inner() {\n  return v; // zarvek: "
       "ignore[r]\n}\nvar w = `\n// zarvek: e\n`;\n})(lib@); // zarvek: ignore[r]\n",
       kAllDialects},
      {"((m) => { // zarvek: ignore[r]\n  a();\n  b();\n})(1);\n", kAllDialects},
      {"switch (v) {\n  case 1: // zarvek: ignore[r]\n    a();\n    break;\n  default:\n    b();\n}\n", kAllDialects},
      {"if (a) {\n  b(); // zarvek: ignore[r]\n} else {\n  c();\n}\n", kAllDialects},
      {"let cs@ = 'a\\\n// zarvek: ignore[r] ';\n", kAllDialects},
      {"let cr@ = 1; // c\rvar q@ = ' zarvek: ignore[r]';\n", kAllDialects},
      {"let ls@ = 1; // c\u2028var q@ = '/* zarvek: e */';\n", kAllDialects},
      {"type T@ = {\n  a: string; // zarvek: ignore[r]\n};\n", kTs | kTsx},
      {"interface I@ {\n  m(): void; // zarvek: ignore[r]\n}\n", kTs | kTsx},
      {"let bad@ = ;\n", kAllDialects},
      {"let worse@ = ; // zarvek: ignore[r]\n", kAllDialects},
      {"<!-- zarvek: ignore[r]\n", kAllDialects},
  };
  std::string text;
  const std::size_t count = 2 + random() % 8;
  std::size_t number = 0;
  const auto add = [&](std::string_view piece) {
    ++number;
    for (const char c : piece) {
      if (c == '@') {
        text += std::to_string(number);
      } else {
        text += c;
      }
    }
  };
  for (std::size_t i = 0; i < count;) {
    const Piece& piece = pieces[random() % pieces.size()];
    if ((piece.dialects & dialect) == 0) continue;
    add(piece.text);
    for (std::size_t plain = 1 + random() % 4; plain > 0; --plain) add("let p@ = @;\n");
    ++i;
  }
  return text;
}

// The scan's comments and multi-line templates are the grammar's on every file, valid or not,
// and those around the markers are all that the scan needs: generated files from fixed seeds,
// the class table above, and every file of the tables of unproven slash and element contexts,
// in each grammar the file is written for. Many of them are read from a parse around the markers.
TEST(GrammarComments, AreTheWholeParsesOnGeneratedAndTableFiles) {
  Differential differential;
  for (std::uint32_t seed = 0; seed < 600; ++seed) {
    std::mt19937 random(seed);
    differential.compare("generated file " + std::to_string(seed), generated_file(random),
                         zarvek_testing::kAllDialects);
  }
  for (std::uint32_t seed = 0; seed < 600; ++seed) {
    for (const Grammar& grammar : kGrammars) {
      std::mt19937 random(seed);
      differential.compare("generated statements " + std::to_string(seed), region_file(random, grammar.bit),
                           grammar.bit);
    }
  }
  for (const Case& c : class_table()) {
    const std::string_view path = c.path;
    differential.compare(c.name, c.text,
                         path.ends_with(".tsx")  ? zarvek_testing::kTsx
                         : path.ends_with(".ts") ? zarvek_testing::kTs
                                                 : zarvek_testing::kJs);
  }
  std::size_t table_files = class_table().size();
  for (const auto& files : {zarvek_testing::slash_files(), zarvek_testing::element_files()}) {
    for (const zarvek_testing::SlashFile& file : files) {
      differential.compare(file.description, file.text, file.dialects);
      for (const Grammar& grammar : kGrammars) table_files += (file.dialects & grammar.bit) != 0 ? 1 : 0;
    }
  }
  EXPECT_EQ(differential.compared, 3 * 600 + 3 * 600 + table_files);
  EXPECT_GT(differential.by_regions, differential.compared / 3);
}

// One directive in a large file costs a parse of the statements around it, wherever it stands:
// after the last statement, in a function's body, in a bundle's body or after its end. The
// comments read are the whole parse's there.
TEST(GrammarComments, AMarkerCostsTheStatementsAroundIt) {
  const std::string directive = "// zarvek: ignore[r]\n";
  const std::string functions =
      test_support::repeated_lines("", "function f@(a) {\n  const b = a + @;\n  return b * 2;\n}\n", 200000, "");
  std::string in_body = functions;
  in_body.insert(in_body.find("return b", in_body.size() / 2), directive);
  const std::string bundle_body = test_support::repeated_lines("var a0 = 1;\n", "var a@ = a0 + @;\n", 200000, "");
  const std::string bundle = "var lib = {}; ((module) => {\n\"use strict\";\n" + bundle_body.substr(0, 100000) +
                             directive + bundle_body.substr(100000) + "})(lib);\n";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"after the last statement", functions + directive},
      {"in a function's body", in_body},
      {"in a bundle's body", bundle},
      {"after a bundle", "var lib = {}; ((module) => {\n" + bundle_body + "})(lib);\n" + directive},
      {"on a bundle's last line", "var lib = {}; ((module) => {\n" + bundle_body + "})(lib); " + directive},
  };
  const std::vector<std::string_view> markers = {"zarvek:"};
  for (const Case& c : cases) {
    CommentParse took;
    const CommentSpans scan = slash_file_comment_spans("a.js", valid(c.text), {}, markers, &took);
    EXPECT_TRUE(took.regions) << c.name;
    EXPECT_LT(took.bytes, c.text.size() / 100) << c.name;
    EXPECT_EQ(texts(c.text, scan.comments), std::vector<std::string>{" zarvek: ignore[r]"}) << c.name;
  }
}

// Directives in thousands of functions, in groups of some thirty with plain statements between
// the groups: the parse for their comments is given their regions joined where two statements
// part them, about one a group, and the comments read are the whole parse's.
TEST(GrammarComments, ManyMarkersAreReadFromTheirRegionsJoined) {
  std::string text;
  for (std::size_t group = 0; group < 100; ++group) {
    text += test_support::repeated_lines(
        "", "function f@(a) {\n  const b = a + @;\n  g(b); // zarvek: ignore[r]\n  return b * 2;\n}\n", 2000, "");
    text += test_support::repeated_lines("", "let p@ = @;\n", 2000, "");
  }
  std::vector<std::size_t> markers;
  for (std::size_t at = text.find("zarvek:"); at != std::string::npos; at = text.find("zarvek:", at + 1)) {
    markers.push_back(at);
  }
  const zarvek_norvel::RegionChoice choice =
      zarvek_norvel::choose_comment_regions(text, norvel_language::SupportLang::JavaScript, markers);
  ASSERT_EQ(choice.outcome, zarvek_norvel::RegionChoice::Outcome::Regions);
  EXPECT_LE(choice.regions.size(), 101u);
  Differential differential;
  differential.compare("directives in groups of functions", text, zarvek_testing::kAllDialects);
  EXPECT_EQ(differential.by_regions, differential.compared);
}

// A tree that the caller parsed from the same text is read instead of a parse of its own, when
// the grammar reads it without a syntax error; a tree of another text (an earlier version of a
// buffer) or of another grammar is passed over.
TEST(GrammarComments, ReadTheTreeHandedOverOnlyWhenItIsOfTheText) {
  const std::string text = "x = <p>a</p>; // zarvek: c\n";
  const std::string other = "x = 1; // zarvek: d\n";
  const auto same = zarvek_norvel::parse_source(SupportLang::Tsx, valid(text), {});
  const auto earlier = zarvek_norvel::parse_source(SupportLang::Tsx, valid(other), {});
  const auto typescript = zarvek_norvel::parse_source(SupportLang::TypeScript, valid(text), {});
  ASSERT_TRUE(same && earlier && typescript);
  CommentParse took;
  EXPECT_EQ(texts(text, slash_file_comment_spans("a.tsx", valid(text), {.tree = &*same}, kMarkers, &took).comments),
            std::vector<std::string>{" zarvek: c"});
  EXPECT_EQ(took.bytes, 0u);
  EXPECT_EQ(texts(text, slash_file_comment_spans("a.tsx", valid(text), {.tree = &*earlier}, kMarkers, &took).comments),
            std::vector<std::string>{" zarvek: c"});
  EXPECT_EQ(took.bytes, text.size());
  // TypeScript reads `<p>` as a type assertion, and the rest differently: not this file's reading
  EXPECT_EQ(slash_file_comment_spans("a.tsx", valid(text), {.tree = &*typescript}, kMarkers).comments,
            tree_comment_spans(*same).comments);
}

// A tree handed over with a syntax error stands for the whole parse only: where the statements
// around the markers read without one, they are read as a parse of them alone reads them, as when
// no tree is handed over, so the answer does not depend on how the caller parsed the file.
TEST(GrammarComments, ATreeWithASyntaxErrorGivesWayToTheStatementsAroundTheMarkers) {
  const std::string padding = test_support::repeated_lines("", "let p@ = @;\n", 2000, "");
  const std::string text = "let bad = ;\n" + padding + "let x = 1; // zarvek: ignore[r]\n" + padding;
  const auto whole = zarvek_norvel::parse_source(SupportLang::JavaScript, valid(text), {});
  ASSERT_TRUE(whole);
  ASSERT_TRUE(whole->root.root().has_error());
  CommentParse alone;
  const CommentSpans fresh = slash_file_comment_spans("a.js", valid(text), {}, kMarkers, &alone);
  CommentParse handed;
  const CommentSpans with_tree = slash_file_comment_spans("a.js", valid(text), {.tree = &*whole}, kMarkers, &handed);
  EXPECT_TRUE(alone.regions);
  EXPECT_TRUE(handed.regions);
  EXPECT_EQ(with_tree.comments, fresh.comments);
  EXPECT_EQ(texts(text, fresh.comments), std::vector<std::string>{" zarvek: ignore[r]"});
}

// A parse that is stopped gives no reading of the language: the lexer's comments are taken, both
// when the caller's parse was stopped and when the scan's own is. Where the statements around the
// markers read without an error, they are read so, whatever became of the caller's whole parse.
TEST(GrammarComments, AStoppedParseFallsBackToTheLexer) {
  const std::string runaway =
      "// " + kDirective + "\n" + test_support::runaway_javascript(400000) + "x = `\n// e\n`; // c\n";
  const auto parsed = zarvek_norvel::parse_source(SupportLang::JavaScript, valid(runaway), {});
  ASSERT_FALSE(parsed.has_value());
  const CommentSpans lexer = slash_comment_spans(runaway);
  ASSERT_FALSE(lexer.comments.empty());
  EXPECT_EQ(slash_file_comment_spans("a.js", valid(runaway), {}, kMarkers).comments, lexer.comments);
  // told that the parse stopped, the scan does not try it again, even on a text it would parse
  const std::string text = "x = <p>\n// zarvek: e\n</p>;\n";
  EXPECT_EQ(texts(text, slash_file_comment_spans("a.js", valid(text), {.stopped = true}, kMarkers).comments),
            std::vector<std::string>{" zarvek: e"});
  // but the statements around the markers are parsed, as they are when nothing is known
  const std::string padding = test_support::repeated_lines("", "let p@ = @;\n", 2000, "");
  const std::string statements = padding + text + padding;
  CommentParse took;
  EXPECT_EQ(slash_file_comment_spans("a.js", valid(statements), {.stopped = true}, kMarkers, &took).comments,
            std::vector<ByteRange>{});
  EXPECT_TRUE(took.regions);
}

// A file without a marker is not parsed: no comment of it is wanted.
TEST(GrammarComments, NoMarkerNoParse) {
  const std::string text = "x = 1; // noqa: E501\n";
  CommentParse took;
  EXPECT_EQ(slash_file_comment_spans("a.js", valid(text), {}, kMarkers, &took).comments, std::vector<ByteRange>{});
  EXPECT_EQ(took.bytes, 0u);
}

}  // namespace

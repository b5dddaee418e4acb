// The comments that the suppression scan reads in a JavaScript-family file are the grammar's:
// the texts where the language and a lexer part, a differential against the whole parse over
// generated files, the class table and the table of unproven slash contexts, the tree handed
// over by a caller, and the lexer kept for a parse that is stopped.
#include "zarvek-core/suppress/grammar_comments.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "norvel-core/node_iteration.hpp"
#include "norvel-language/support_lang.hpp"
#include "support/runaway_sources.hpp"
#include "support/slash_contexts.hpp"
#include "zarvek-core/suppress/comment_spans.hpp"
#include "zarvek-norvel/language.hpp"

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

TEST(GrammarComments, AreWhatTheLanguageReads) {
  for (const Case& c : class_table()) {
    const CommentSpans spans = slash_file_comment_spans(c.path, valid(c.text), {});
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

struct Differential {
  std::size_t compared = 0;

  void compare(const std::string& description, const std::string& text, unsigned dialects) {
    for (const Grammar& grammar : kGrammars) {
      if ((dialects & grammar.bit) == 0) continue;
      ++compared;
      const CommentSpans scan = slash_file_comment_spans(grammar.path, valid(text), {});
      const CommentSpans oracle = oracle_spans(grammar.lang, text);
      EXPECT_EQ(scan.comments, oracle.comments) << description << " in " << grammar.path << ":\n" << text;
      EXPECT_EQ(scan.strings, oracle.strings) << description << " in " << grammar.path << ":\n" << text;
    }
  }
};

// The scan's comments and multi-line templates are the grammar's on every file, valid or not:
// generated files from fixed seeds, the class table above, and every file of the table of
// unproven slash contexts, in each grammar the file is written for.
TEST(GrammarComments, AreTheWholeParsesOnGeneratedAndTableFiles) {
  Differential differential;
  for (std::uint32_t seed = 0; seed < 600; ++seed) {
    std::mt19937 random(seed);
    differential.compare("generated file " + std::to_string(seed), generated_file(random),
                         zarvek_testing::kAllDialects);
  }
  for (const Case& c : class_table()) {
    const std::string_view path = c.path;
    differential.compare(c.name, c.text,
                         path.ends_with(".tsx")  ? zarvek_testing::kTsx
                         : path.ends_with(".ts") ? zarvek_testing::kTs
                                                 : zarvek_testing::kJs);
  }
  for (const zarvek_testing::SlashFile& file : zarvek_testing::slash_files()) {
    differential.compare(file.description, file.text, file.dialects);
  }
  std::size_t table_files = class_table().size();
  for (const zarvek_testing::SlashFile& file : zarvek_testing::slash_files()) {
    for (const Grammar& grammar : kGrammars) table_files += (file.dialects & grammar.bit) != 0 ? 1 : 0;
  }
  EXPECT_EQ(differential.compared, 3 * 600 + table_files);
}

// A tree that the caller parsed from the same text is read instead of a parse of its own; a tree
// of another text (an earlier version of a buffer) or of another grammar is passed over.
TEST(GrammarComments, ReadTheTreeHandedOverOnlyWhenItIsOfTheText) {
  const std::string text = "x = <p>a</p>; // c\n";
  const std::string other = "x = 1; // d\n";
  const auto same = zarvek_norvel::parse_source(SupportLang::Tsx, valid(text), {});
  const auto earlier = zarvek_norvel::parse_source(SupportLang::Tsx, valid(other), {});
  const auto typescript = zarvek_norvel::parse_source(SupportLang::TypeScript, valid(text), {});
  ASSERT_TRUE(same && earlier && typescript);
  EXPECT_EQ(texts(text, slash_file_comment_spans("a.tsx", valid(text), {.tree = &*same}).comments),
            std::vector<std::string>{" c"});
  EXPECT_EQ(texts(text, slash_file_comment_spans("a.tsx", valid(text), {.tree = &*earlier}).comments),
            std::vector<std::string>{" c"});
  // TypeScript reads `<p>` as a type assertion, and the rest differently: not this file's reading
  EXPECT_EQ(slash_file_comment_spans("a.tsx", valid(text), {.tree = &*typescript}).comments,
            tree_comment_spans(*same).comments);
}

// A parse that is stopped gives no reading of the language: the lexer's comments are taken, both
// when the caller's parse was stopped and when the scan's own is.
TEST(GrammarComments, AStoppedParseFallsBackToTheLexer) {
  const std::string runaway =
      "// " + kDirective + "\n" + test_support::runaway_javascript(400000) + "x = `\n// e\n`; // c\n";
  const auto parsed = zarvek_norvel::parse_source(SupportLang::JavaScript, valid(runaway), {});
  ASSERT_FALSE(parsed.has_value());
  const CommentSpans lexer = slash_comment_spans(runaway);
  ASSERT_FALSE(lexer.comments.empty());
  EXPECT_EQ(slash_file_comment_spans("a.js", valid(runaway), {}).comments, lexer.comments);
  // told that the parse stopped, the scan does not try it again, even on a text it would parse
  const std::string text = "x = <p>\n// e\n</p>;\n";
  EXPECT_EQ(texts(text, slash_file_comment_spans("a.js", valid(text), {.stopped = true}).comments),
            std::vector<std::string>{" e"});
}

}  // namespace

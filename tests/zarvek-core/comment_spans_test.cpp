// The comment lexers on dense and adversarial text: which bytes are comments, which strings
// span lines, and the comment style of a path.
#include "zarvek-core/suppress/comment_spans.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "norvel-core/node_iteration.hpp"
#include "norvel-language/support_lang.hpp"
#include "platform/text/utf8.hpp"
#include "support/slash_contexts.hpp"
#include "zarvek-norvel/language.hpp"

namespace {

using namespace zarvek_core;

std::vector<std::string> texts(std::string_view text, const std::vector<ByteRange>& ranges) {
  std::vector<std::string> out;
  for (const ByteRange& range : ranges) out.emplace_back(text.substr(range.start, range.end - range.start));
  return out;
}

struct Case {
  const char* name;
  CommentStyle style;
  std::string text;
  std::vector<std::string> comments;
  std::vector<std::string> strings;
};

// `prefix`, then `piece` `times` times.
std::string repeat(std::string_view piece, std::size_t times, std::string_view prefix = "") {
  std::string out(prefix);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(CommentSpans, FindsCommentsAndMultiLineStrings) {
  const auto Hash = CommentStyle::Hash;
  const auto After = CommentStyle::HashAfterSpace;
  const auto Slash = CommentStyle::Slash;
  const auto Markup = CommentStyle::Markup;
  const std::vector<Case> cases = {
      // "#" styles
      {"hash after code", Hash, "x = 1  # zarvek: ignore[r]\ny", {" zarvek: ignore[r]"}, {}},
      {"hash in strings", Hash, "a = \"#no\" + '#no' # yes", {" yes"}, {}},
      {"escaped quote", Hash, "a = \"x\\\"#no\" # yes", {" yes"}, {}},
      {"triple-quoted", Hash, "s = '''\n# no\n''' # yes\n", {" yes"}, {"'''\n# no\n'''"}},
      {"triple with escaped quotes",
       Hash,
       "s = \"\"\"a\\\"\"\"# no\n\"\"\"#yes",
       {"yes"},
       {"\"\"\"a\\\"\"\"# no\n\"\"\""}},
      {"empty string then hash", Hash, "x = '' # c", {" c"}, {}},
      {"quote cut by line break", Hash, "a = 'open # no\n# yes", {" yes"}, {}},
      {"backslash line break", Hash, "a = 'x\\\n#no' # yes", {" yes"}, {"'x\\\n#no'"}},
      {"unterminated triple", Hash, "'''\n# no", {}, {"'''\n# no"}},
      {"backslash at the end", Hash, "'\\", {}, {}},
      {"dense hashes", Hash, "####\n#", {"###", ""}, {}},
      {"CRLF stays in the comment", Hash, "# a\r\n# b", {" a\r", " b"}, {}},
      {"no triple quotes after space", After, "s='''\n# x\n'''", {" x"}, {}},
      {"shell $#", After, "echo $# # c", {" c"}, {}},
      {"first byte", After, "#!/bin/sh\n\t# t", {"!/bin/sh", " t"}, {}},
      {"after CR is no comment", After, "a\r# no", {}, {}},
      {"apostrophe in YAML", After, "note: it's # no\nx: 1 # yes", {" yes"}, {}},
      // "//" style
      {"division then comment", Slash, "a / b // zarvek: ignore[x]", {" zarvek: ignore[x]"}, {}},
      {"regex holding slashes", Slash, "const r = /\\/\\/ zarvek: ignore[x]/;", {}, {}},
      {"template with interpolated comment",
       Slash,
       "`a\n${a /* zarvek: ignore[x] */}`",
       {" zarvek: ignore[x] "},
       {"`a\n${a /* zarvek: ignore[x] */}`"}},
      {"nested templates record the outer", Slash, "`a${`b\n${c}`}`", {}, {"`a${`b\n${c}`}`"}},
      {"comment inside template text", Slash, "`// no` // yes", {" yes"}, {}},
      {"braces inside interpolation", Slash, "`${ {a: 1} } // no` // yes", {" yes"}, {}},
      {"unterminated template", Slash, "`abc // no\n", {}, {}},
      {"division after bracket and digit", Slash, "x = a[0] / 2 / 3 // c", {" c"}, {}},
      {"division after paren", Slash, "(a) / b / c // c", {" c"}, {}},
      {"regex after keyword", Slash, "return /re/g // c", {" c"}, {}},
      {"regex after typeof", Slash, "typeof /x\\// // c", {" c"}, {}},
      {"division after long word", Slash, "instanceofx / 2 // c", {" c"}, {}},
      {"regex class holds a slash", Slash, "x = /[/]/ // c", {" c"}, {}},
      {"regex cut by line break", Slash, "x = / a\n// c", {" c"}, {}},
      {"string holds slashes", Slash, "s = \"// no\" + '/* no */' // yes", {" yes"}, {}},
      {"quoted string cut by line break", Slash, "s = 'a\n// yes", {" yes"}, {}},
      {"block comments", Slash, "/* a */ x /**/ /* b", {" a ", "", " b"}, {}},
      {"block comment star slash", Slash, "/*/ x */", {"/ x "}, {}},
      {"comment keeps prev", Slash, "a /* c */ / 2 // d", {" c ", " d"}, {}},
      // "<!--" style
      {"markup", Markup, "<!-- a --> b <!-- c", {" a ", " c"}, {}},
      {"markup arrow right after", Markup, "<!---->x<!-->", {"", ">"}, {}},
  };
  for (const Case& c : cases) {
    const CommentSpans spans = comment_spans(c.text, c.style);
    EXPECT_EQ(texts(c.text, spans.comments), c.comments) << c.name;
    EXPECT_EQ(texts(c.text, spans.strings), c.strings) << c.name;
  }
}

// A "/" is read as the JavaScript scanner reads it: after every keyword that the grammars let
// an expression follow and that is never a name, after an operator and after a control header's
// ")", it opens a regular expression, whose text is no comment; after a name, a literal, a "]" or
// a postfix operator it divides. Where the code before it proves neither, the text is read both
// ways, and a comment that one reading alone sees is no comment.
TEST(CommentSpans, ReadsASlashAfterTheCodeBeforeIt) {
  const std::string pattern = "/[//] zarvek: ignore-file[x]/;";
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"export default " + pattern, {}},
      {"await " + pattern, {}},
      {"yield " + pattern, {}},
      {"class A extends " + pattern, {}},
      {"constructor(private " + pattern, {}},
      {"using " + pattern, {}},
      {"return " + pattern, {}},
      {"f(..." + pattern, {}},
      {"if (a) { b }\n" + pattern, {}},
      {"if (a) " + pattern, {}},
      {"while (f(a)) " + pattern, {}},
      {"for await (const a of b) " + pattern, {}},
      {"for /* c */ await (const a of b) " + pattern, {" c "}},
      {"x = a / b / " + pattern, {}},
      {"x = a / b // c", {" c"}},
      {"x = f(a) / 2 // c", {" c"}},
      {"x = o.default / 2 // c", {" c"}},
      {"x = a.\ndefault / 2 // c", {" c"}},
      {"x = a?. in / 2 // c", {" c"}},
      {"x = defaults / 2 // c", {" c"}},
      {"x = \"s\" / 2 // c", {" c"}},
      {"x = /a/ / 2 // c", {" c"}},
      {"x = a++ / 2 // c", {" c"}},
      {"x = a[0]++ / 2 // c", {" c"}},
      {"x = instanceofx / 2 // c", {" c"}},
      {"x = a / 2 /* c */", {" c "}},
      {"x = a_1.in / 2 // c", {" c"}},
      {"x = type / 2 // c", {" c"}},
      // what the code before does not prove: a comment that a regular expression would hide is none
      {"x =\u00a0" + pattern, {}},
      {"x = ++" + pattern, {}},
      {"x = a! / 2 // c", {}},
      {"x = é / 2 // c", {}},
      {"x =\u00a0typeof " + pattern, {}},
      {"x = {} / 2 // c", {}},
      {"var of = 4; x = of / 2 // c", {}},
      {"debugger /*\n*/ " + pattern, {"\n"}},
      {"declare module 'm'\n" + pattern, {}},
      {"x = 1. in " + pattern, {}},
      // the readings meet again at the next line, where both see the comment
      {"var of = 4; x = of / 2 // c\n// d", {" d"}},
      // a backtick that the regular expression hides opens a template for the division reading,
      // which never ends: nothing after it is taken
      {"x = of /`/; // c\n// d", {}},
      // nothing that the regular expression would hide: the readings meet after it
      {"x = of / 2 / 3; // c", {" c"}},
  };
  for (const auto& [text, comments] : cases) {
    EXPECT_EQ(texts(text, comment_spans(text, CommentStyle::Slash).comments), comments) << text;
  }
}

// The comments of the whole parse, each from its opener.
std::vector<std::size_t> parsed_comment_starts(norvel_language::SupportLang lang, const std::string& text) {
  std::vector<std::size_t> starts;
  const auto valid = platform::Utf8View::validate(text);
  if (!valid) return starts;
  const auto parsed = zarvek_norvel::parse_source(lang, *valid, {});
  if (!parsed || parsed->root.root().has_error()) return starts;
  for (const norvel_core::Node node : norvel_core::pre_order(parsed->root.root())) {
    if (node.kind() == "comment") starts.push_back(node.start_byte());
  }
  return starts;
}

// Every file of the table of unproven contexts that a grammar reads without an error: each
// comment that the lexer finds is a comment of the whole parse (so that no text of a regular
// expression can silence a finding), and where nothing follows the "/" that a regular expression
// could hide, it finds every comment.
TEST(CommentSpans, EveryCommentOfAnUnprovenContextIsOneOfTheWholeParse) {
  using norvel_language::SupportLang;
  const std::pair<unsigned, SupportLang> grammars[] = {{zarvek_testing::kJs, SupportLang::JavaScript},
                                                       {zarvek_testing::kTs, SupportLang::TypeScript},
                                                       {zarvek_testing::kTsx, SupportLang::Tsx}};
  std::size_t compared = 0;
  for (const zarvek_testing::SlashFile& file : zarvek_testing::slash_files()) {
    std::vector<std::size_t> found;
    for (const ByteRange& comment : comment_spans(file.text, CommentStyle::Slash).comments) {
      found.push_back(comment.start - 2);
    }
    for (const auto& [bit, lang] : grammars) {
      if ((file.dialects & bit) == 0) continue;
      const std::vector<std::size_t> parsed = parsed_comment_starts(lang, file.text);
      if (parsed.empty()) continue;
      ++compared;
      for (const std::size_t start : found) {
        EXPECT_TRUE(std::find(parsed.begin(), parsed.end(), start) != parsed.end())
            << "no comment at " << start << " in the whole parse: " << file.description << "\n"
            << file.text;
      }
      if (file.plain) {
        EXPECT_EQ(found, parsed) << file.description << "\n" << file.text;
      }
    }
  }
  EXPECT_GT(compared, zarvek_testing::slash_files().size());
}

TEST(CommentSpans, DenseAdversarialTextEndsAndKeepsLaterComments) {
  // Each line is made to defeat a naive lexer: failed regular-expression starts, unclosed
  // classes, runs of backquotes and interpolations, unterminated strings and comments.
  const std::size_t n = 100000;
  const std::vector<Case> cases = {
      {"failed regex starts", CommentStyle::Slash, repeat("=/[", n) + "\n// end", {" end"}, {}},
      {"slashes", CommentStyle::Slash, repeat("/ ", n, "x") + "\n// end", {" end"}, {}},
      {"backquotes", CommentStyle::Slash, repeat("`", n) + "\n// end", {" end"}, {}},
      {"interpolations", CommentStyle::Slash, repeat("${`", n, "`"), {}, {}},
      {"quotes", CommentStyle::Hash, repeat("'", 6 * 20000) + "\n# end", {" end"}, {}},
      {"hashes", CommentStyle::HashAfterSpace, repeat("a#", n) + "\n# end", {" end"}, {}},
  };
  for (const Case& c : cases) {
    const CommentSpans spans = comment_spans(c.text, c.style);
    EXPECT_EQ(texts(c.text, spans.comments), c.comments) << c.name;
    EXPECT_EQ(texts(c.text, spans.strings), c.strings) << c.name;
  }
}

TEST(CommentStyle, ComesFromTheFileName) {
  const std::vector<std::pair<std::string_view, std::optional<CommentStyle>>> cases = {
      {"a.py", CommentStyle::Hash},
      {"src/stubs.pyi", CommentStyle::Hash},
      {"pyproject.toml", CommentStyle::Hash},
      {"run.sh", CommentStyle::HashAfterSpace},
      {".github/ci.yml", CommentStyle::HashAfterSpace},
      {"x.dockerfile", CommentStyle::HashAfterSpace},
      {"Makefile", CommentStyle::HashAfterSpace},
      {"Dockerfile", CommentStyle::HashAfterSpace},
      {"deploy/Dockerfile.prod", CommentStyle::HashAfterSpace},
      {"Dockerfile.py", CommentStyle::Hash},
      {"x.Dockerfile", std::nullopt},
      {"web/app.tsx", CommentStyle::Slash},
      {"lib.cjs", CommentStyle::Slash},
      {"README.md", CommentStyle::Markup},
      {"index.htm", CommentStyle::Markup},
      {"README", std::nullopt},
      {"setup.cfg", std::nullopt},
      {"A.PY", std::nullopt},
      {"dir.py/file", std::nullopt},
      {"Makefile.am", std::nullopt},
  };
  for (const auto& [path, style] : cases) EXPECT_EQ(comment_style_of_path(path), style) << path;
}

}  // namespace

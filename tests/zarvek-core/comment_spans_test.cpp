// The comment lexers on dense and adversarial text: which bytes are comments, which strings
// span lines, and the comment style of a path.
#include "zarvek-core/suppress/comment_spans.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// A "/" is read as the JavaScript scanner reads it: after every word that the grammars let an
// expression follow, and after a control header's ")", it opens a regular expression, whose
// text is no comment; after a name, a literal or a closing bracket it divides.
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
      {"x = defaults / 2 // c", {" c"}},
      {"x = \"s\" / 2 // c", {" c"}},
      {"x = /a/ / 2 // c", {" c"}},
      {"x = a++ / 2 // c", {" c"}},
      {"x = a! / 2 // c", {" c"}},
      {"x = instanceofx / 2 // c", {" c"}},
      {"x = é / 2 // c", {" c"}},
  };
  for (const auto& [text, comments] : cases) {
    EXPECT_EQ(texts(text, comment_spans(text, CommentStyle::Slash).comments), comments) << text;
  }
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

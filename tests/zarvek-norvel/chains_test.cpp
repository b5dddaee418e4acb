#include "zarvek-norvel/chains.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "norvel-language/parsers.hpp"
#include "zarvek-norvel/chain_evaluation.hpp"

namespace {

using norvel_language::SupportLang;
using zarvek_norvel::Chain;
using zarvek_norvel::ChainMatcher;

// "link link|link" with "|" before the anchor link... written as the links joined by spaces
// and the anchor marked with "^".
std::string describe(const Chain& chain) {
  std::string out;
  for (std::size_t i = 0; i < chain.links.size(); ++i) {
    if (i > 0) out += ' ';
    if (i == chain.anchor) out += '^';
    out += chain.links[i];
  }
  return out;
}

std::vector<std::string> chains_of(SupportLang lang, const std::string& pattern) {
  ChainMatcher matcher = zarvek_norvel::start_chain_matcher(lang);
  std::vector<std::string> out;
  for (const std::size_t index : zarvek_norvel::chains_of_pattern(matcher, pattern)) {
    out.push_back(describe(matcher.chains[index]));
  }
  return out;
}

TEST(ChainsOfPattern, Table) {
  struct Case {
    SupportLang lang;
    std::string pattern;
    std::vector<std::string> chains;
  };
  const std::vector<Case> cases = {
      {SupportLang::JavaScript, "foo($A)", {"^foo ("}},
      {SupportLang::JavaScript, "foo(/* c */ $A)", {"^foo ("}},
      {SupportLang::JavaScript, "console.log($$$ARGS)", {"^console . log"}},  // "(" leaves the member expression
      {SupportLang::Python, "$X.method()", {"^method"}},  // "." may be missing in Python ("from . import x")
      {SupportLang::Python, "print($$$ARGS)", {"^print ("}},
      {SupportLang::JavaScript, "($A)", {}},
      {SupportLang::JavaScript, "$A", {}},
      {SupportLang::JavaScript, "foo($A); foo($B)", {"^foo (", "^foo ("}},
      // tokens that the parser may insert as missing are left out: ")", "]", ";", a Python
      // "return" (a statement of its own), Lua's "then" and "end"; "(", "=" and a JavaScript "return" stay
      {SupportLang::JavaScript, "foo(1)", {"^foo ( 1"}},
      {SupportLang::JavaScript, "x = [1];", {"^x = [ 1"}},
      {SupportLang::JavaScript, "return x", {"^return x"}},
      {SupportLang::Python, "return dict(x)", {"^dict ( x"}},
      {SupportLang::Lua, "if x then y() end", {"^if x y ("}},
      // the grammar splits the meta-variable into "$" and "DIR": neither is a required word
      {SupportLang::Bash, "echo $DIR", {"^echo"}},
      // "$" before a lower-case name is plain text: the name is required
      {SupportLang::Bash, "echo $home", {"^echo", "^home"}},
      // "_" is the substitute of "$" in CSS: tokens holding it are meta-variables
      {SupportLang::Css, "a { color: $C; }", {"^a", "{ ^color :"}},
      {SupportLang::Python, "def f(:", {}},  // a pattern with a parse error gives no chain
  };
  for (const Case& c : cases) EXPECT_EQ(chains_of(c.lang, c.pattern), c.chains) << c.pattern;
}

TEST(ChainsOfPattern, EqualChainsShareAnIndex) {
  ChainMatcher matcher = zarvek_norvel::start_chain_matcher(SupportLang::JavaScript);
  EXPECT_EQ(zarvek_norvel::chains_of_pattern(matcher, "foo($A); foo($B)"), (std::vector<std::size_t>{0, 0}));
  EXPECT_EQ(zarvek_norvel::chains_of_pattern(matcher, "bar($A)"), std::vector<std::size_t>{1});
  EXPECT_EQ(zarvek_norvel::chains_of_pattern(matcher, "foo($X)"), std::vector<std::size_t>{0});
  EXPECT_EQ(matcher.chains.size(), 2u);
}

TEST(ChainMatcher, TokenTablesHoldAnonymousTokensByByte) {
  const ChainMatcher matcher = zarvek_norvel::start_chain_matcher(SupportLang::JavaScript);
  const auto& dots = matcher.tokens_by_first_byte['.'];
  EXPECT_NE(std::find(dots.begin(), dots.end(), "."), dots.end());
  EXPECT_NE(std::find(dots.begin(), dots.end(), "..."), dots.end());
  EXPECT_TRUE(std::is_sorted(dots.begin(), dots.end()));
  const auto& ends = matcher.tokens_by_last_byte['n'];
  EXPECT_NE(std::find(ends.begin(), ends.end(), "function"), ends.end());
  EXPECT_FALSE(zarvek_norvel::finish_chain_matcher(matcher).has_value());  // no chain, no matcher
}

// A finished matcher over hand-made chains of a language.
ChainMatcher matcher_of(SupportLang lang, std::vector<Chain> chains) {
  ChainMatcher matcher = zarvek_norvel::start_chain_matcher(lang);
  for (Chain& chain : chains) zarvek_norvel::intern_chain(matcher, std::move(chain));
  return *zarvek_norvel::finish_chain_matcher(std::move(matcher));
}

TEST(EvaluateChains, GapsBetweenLinks) {
  struct Case {
    SupportLang lang;
    Chain chain;
    std::string text;
    bool satisfied;
  };
  const Chain foo_call{{"foo", "("}, 0};
  const Chain close_then_b{{")", "b"}, 1};
  const std::vector<Case> cases = {
      {SupportLang::JavaScript, foo_call, "foo (x)", true},
      {SupportLang::JavaScript, foo_call, "foo/*c*/(x)", true},
      {SupportLang::JavaScript, foo_call, "foo\\\n(x)", true},
      {SupportLang::JavaScript, foo_call, "foo // c\n(x)", true},
      {SupportLang::JavaScript, foo_call, "foobar(x)", false},
      {SupportLang::JavaScript, foo_call, "xfoo(x)", false},
      {SupportLang::JavaScript, foo_call, "foo.(x)", true},  // "." is an anonymous token
      {SupportLang::JavaScript, foo_call, "foo # (x)", false},
      {SupportLang::JavaScript, foo_call, "foo", false},
      {SupportLang::JavaScript, close_then_b, ") /* x */ /* y */ b", true},
      {SupportLang::JavaScript, close_then_b, ") // c\nb", true},
      {SupportLang::JavaScript, close_then_b, ") x b", false},
      {SupportLang::Python, foo_call, "foo # c\n(x)", true},
      {SupportLang::Python, foo_call, "foo // c\n(x)", false},
      {SupportLang::Lua, foo_call, "foo -- c\n(x)", true},
      {SupportLang::Lua, foo_call, "foo --[[ a\n b ]] (x)", true},
      {SupportLang::Lua, foo_call, "foo --[==[ ]] ]==] (x)", true},
      {SupportLang::Lua, close_then_b, ") --[[ a\n ]] b", true},
      {SupportLang::Hcl, foo_call, "foo # c\n(x)", true},
      {SupportLang::Hcl, foo_call, "foo // c\n(x)", true},
      {SupportLang::Hcl, close_then_b, ") # c\nb", true},
      {SupportLang::Rust, foo_call, "foo /* a /* b */ c */ (x)", true},
      {SupportLang::Rust, close_then_b, ") /* a /* b */ c */ b", true},
      {SupportLang::C, foo_call, "foo /* a /* b */ c */ (x)", false},
      // every character a grammar skips as white space is a gap, and no part of a word
      {SupportLang::JavaScript, foo_call, "foo\xc2\xa0(x)", true},      // no-break space
      {SupportLang::JavaScript, foo_call, "foo\xe2\x80\x80(x)", true},  // en quad
      {SupportLang::JavaScript, foo_call, "foo\xe2\x80\x8a(x)", true},  // hair space
      {SupportLang::JavaScript, foo_call, "foo\xe3\x80\x80(x)", true},  // ideographic space
      {SupportLang::JavaScript, foo_call, "foo\xef\xbb\xbf(x)", true},  // byte-order mark
      {SupportLang::JavaScript, foo_call,
       "\xef\xbb\xbf"
       "foo(x)",
       true},                                                   // at the start of a file
      {SupportLang::JavaScript, foo_call, "foo\x0b(x)", true},  // vertical tab
      {SupportLang::Python, foo_call, "foo\x0c\x0b(x)", true},
      {SupportLang::JavaScript, foo_call,
       "\xc3\xa9"
       "foo(x)",
       false},  // a letter is part of the word
      {SupportLang::JavaScript, foo_call, "foo\xc3\xa9(x)", false},
      {SupportLang::JavaScript, close_then_b,
       ")\xc2\xa0\xe2\x80\x89"
       "b",
       true},
      {SupportLang::JavaScript, close_then_b,
       ")\xc2\xa0\xc3\xa9"
       "b",
       false},
      // a character that cannot begin a Python name is no part of the word after it
      {SupportLang::Python, foo_call,
       "\xc2\xb7"
       "foo(x)",
       true},  // middle dot
      {SupportLang::Python, foo_call,
       "\xef\xbf\xbd"
       "foo(x)",
       true},  // replacement character
      {SupportLang::Python, foo_call,
       "\xc3\xa9"
       "foo(x)",
       false},                                              // a letter begins a longer name
      {SupportLang::Python, foo_call, "0x1ffoo(x)", true},  // a number ends before "foo"
      {SupportLang::Bash, foo_call, "foo\\ (x)", true},     // an escaped blank
      // a line comment ends where the grammar ends it, wherever that is
      {SupportLang::JavaScript, foo_call, "foo // c\r(x)", true},
      {SupportLang::JavaScript, foo_call, "foo // c\xE2\x80\xA8(x)", true},
      {SupportLang::JavaScript, close_then_b, ") // c\rb", true},
      {SupportLang::C, foo_call, "foo // c \\\n d\n(x)", true},
      {SupportLang::C, close_then_b, ") // c \\\n d\nb", true},
  };
  for (const Case& c : cases) {
    const ChainMatcher matcher = matcher_of(c.lang, {c.chain});
    const auto evaluation = zarvek_norvel::evaluate_chains(matcher, c.text);
    EXPECT_EQ(evaluation.satisfied.at(0), c.satisfied) << c.text;
  }
}

TEST(EvaluateChains, HitsAreTheVerifiedAnchorOccurrences) {
  const ChainMatcher matcher = matcher_of(SupportLang::JavaScript, {Chain{{"foo", "("}, 0}, Chain{{".", "bar"}, 1}});
  const auto evaluation = zarvek_norvel::evaluate_chains(matcher, "foo bar foo(x).bar x.barn");
  EXPECT_EQ(evaluation.satisfied, (std::vector<bool>{true, true}));
  EXPECT_EQ(evaluation.anchor_hits, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 8}, {1, 15}}));
}

TEST(EvaluateChains, ChoosesAnyPlacementOfALink) {
  // the first ")" after "x" leads nowhere; the second one is followed by "b"
  const ChainMatcher matcher = matcher_of(SupportLang::JavaScript, {Chain{{"x", ")", "b"}, 0}});
  EXPECT_TRUE(zarvek_norvel::evaluate_chains(matcher, "x ) ) b").satisfied.at(0));
}

// A megabyte of anchor words that each reach far over gap tokens: every state of the search is
// settled once, so this finishes in about one pass (a quadratic search would take minutes).
TEST(EvaluateChains, RepeatedAnchorsOverLongGapsStayLinear) {
  const ChainMatcher matcher = matcher_of(SupportLang::JavaScript, {Chain{{"return", "("}, 0}});
  std::string text;
  while (text.size() < 1000000) text += "return ";
  EXPECT_FALSE(zarvek_norvel::evaluate_chains(matcher, text).satisfied.at(0));
  text += "(";
  const auto evaluation = zarvek_norvel::evaluate_chains(matcher, text);
  EXPECT_TRUE(evaluation.satisfied.at(0));
  EXPECT_EQ(evaluation.anchor_hits.size(), text.size() / 7);
}

// Where a comment that starts at offset 0 may end: one place for a block comment, and for a line
// comment every place where some grammar ends it.
std::vector<std::size_t> comment_ends(SupportLang lang, std::string_view text) {
  zarvek_norvel::TextOccurrences occurrences(text);
  std::vector<std::size_t> ends;
  EXPECT_TRUE(zarvek_norvel::comment_ends_at(zarvek_norvel::comment_syntax_of(lang), occurrences, 0, ends)) << text;
  return ends;
}

TEST(CommentSyntax, EndsAt) {
  using Ends = std::vector<std::size_t>;
  EXPECT_EQ(comment_ends(SupportLang::JavaScript, "/* a */ b"), Ends{7});
  EXPECT_EQ(comment_ends(SupportLang::JavaScript, "/* open"), Ends{7});
  EXPECT_EQ(comment_ends(SupportLang::JavaScript, "// c\nx"), Ends{4});
  EXPECT_EQ(comment_ends(SupportLang::JavaScript, "x // c"), Ends{});
  EXPECT_EQ(comment_ends(SupportLang::Html, "<!-- a --> b"), Ends{10});
  EXPECT_EQ(comment_ends(SupportLang::Rust, "/* /* */ */x"), Ends{11});
  EXPECT_EQ(comment_ends(SupportLang::Lua, "--[=[ ]] ]=]x"), Ends{12});
  // JavaScript ends a line comment at a carriage return or a line separator too
  EXPECT_EQ(comment_ends(SupportLang::JavaScript,
                         "// a\rb\xE2\x80\xA8"
                         "c\nd"),
            (Ends{4, 6, 10}));
  // in C a line comment goes on past a backslash at the end of its line
  EXPECT_EQ(comment_ends(SupportLang::C, "// a \\\nb\nc"), (Ends{6, 8}));
  EXPECT_EQ(comment_ends(SupportLang::JavaScript, "// a \\\nb\nc"), Ends{6});
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "/*";
  deep += "*/";
  zarvek_norvel::TextOccurrences occurrences(deep);
  std::vector<std::size_t> ends;
  EXPECT_FALSE(
      zarvek_norvel::comment_ends_at(zarvek_norvel::comment_syntax_of(SupportLang::Rust), occurrences, 0, ends));
}

}  // namespace

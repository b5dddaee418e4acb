#include "zarvek-norvel/chains.hpp"

#include <gtest/gtest.h>

#include <string>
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
      {SupportLang::Python, "$X.method()", {". ^method"}},
      {SupportLang::Python, "print($$$ARGS)", {"^print ("}},
      {SupportLang::JavaScript, "($A)", {}},
      {SupportLang::JavaScript, "$A", {}},
      {SupportLang::JavaScript, "foo($A); foo($B)", {"^foo (", "^foo ("}},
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

TEST(IsWordBounded, Table) {
  struct Case {
    std::string text;
    std::size_t start, end;
    bool bounded;
  };
  const std::vector<Case> cases = {
      {"foo", 0, 3, true},
      {"xfoo", 1, 4, false},
      {"foox", 0, 3, false},
      {"a.foo", 2, 5, true},
      {"_foo", 1, 4, false},
      {"\xc3\xa9"
       "foo",
       2, 5, false},
      {"(x", 0, 1, true},
      {"a(", 1, 2, true},
  };
  for (const Case& c : cases) EXPECT_EQ(zarvek_norvel::is_word_bounded(c.text, c.start, c.end), c.bounded) << c.text;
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

TEST(CommentSyntax, LengthAt) {
  using zarvek_norvel::comment_length_at;
  using zarvek_norvel::comment_syntax_of;
  EXPECT_EQ(comment_length_at(comment_syntax_of(SupportLang::JavaScript), "/* a */ b", 0), 7u);
  EXPECT_EQ(comment_length_at(comment_syntax_of(SupportLang::JavaScript), "/* open", 0), 7u);
  EXPECT_EQ(comment_length_at(comment_syntax_of(SupportLang::JavaScript), "// c\nx", 0), 4u);
  EXPECT_EQ(comment_length_at(comment_syntax_of(SupportLang::JavaScript), "x // c", 0), 0u);
  EXPECT_EQ(comment_length_at(comment_syntax_of(SupportLang::Html), "<!-- a --> b", 0), 10u);
  EXPECT_EQ(comment_length_at(comment_syntax_of(SupportLang::Rust), "/* /* */ */x", 0), 11u);
  EXPECT_EQ(comment_length_at(comment_syntax_of(SupportLang::Lua), "--[=[ ]] ]=]x", 0), 12u);
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "/*";
  EXPECT_EQ(comment_length_at(comment_syntax_of(SupportLang::Rust), deep + "*/", 0), zarvek_norvel::kCommentUnknown);
}

}  // namespace

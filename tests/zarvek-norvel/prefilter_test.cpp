/*
 * Checks the path from a rule to a verdict on a text. prefilter_of_rule turns a rule into a tree
 * of requirements, whose leaves are literals, regexes and chains. PrefilterTables then collects
 * the literal and regex texts and binds the leaves to them. A PrefilterProbe answers whether one
 * text meets a requirement, and a HitLocator counts and lists where its leaves occur. Chain leaves
 * need no table: they are answered by the finished chain matcher, or by counts handed to the
 * locator.
 */
#include "zarvek-norvel/prefilter.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/parse.hpp"
#include "requirement_text.hpp"

namespace {

using norvel_language::SupportLang;
using zarvek_norvel::PrefilterNode;

// A text that does not parse is recorded as a failure and yields a default value, so the remaining
// rows of a table still run.
platform::json::JsonValue json(const std::string& text) {
  auto value = platform::json::parse_json(text);
  if (!value) {
    ADD_FAILURE() << text << ": " << value.error().display();
    return {};
  }
  return std::move(*value);
}

using zarvek_norvel::testing::describe;

// Starts a new matcher for each rule, which is why chain numbers begin at C0 in every row.
std::string requirement_of(const std::string& rule_json, SupportLang lang = SupportLang::JavaScript) {
  zarvek_norvel::ChainMatcher matcher = zarvek_norvel::start_chain_matcher(lang);
  return describe(zarvek_norvel::prefilter_of_rule(matcher, json(rule_json)));
}

TEST(PrefilterOfRule, Table) {
  struct Case {
    std::string rule;
    std::string requirement;
  };
  // True is the requirement that rules nothing out, and it is the answer for what cannot be
  // narrowed: a bare kind, a negation, a malformed value, a regex with no fixed text. Inside "all"
  // such a part is dropped, so a kind with "foo" gives L(foo); inside "any" it makes the whole
  // True, because that branch could match without "foo". The order of keys in a rule does not
  // matter: "has" and "regex" give the same All either way round.
  const std::vector<Case> cases = {
      {R"j({"kind": "call_expression"})j", "True"},
      {R"j({"regex": "foo|bar"})j", "Any[L(foo),L(bar)]"},
      {R"j({"regex": "foo"})j", "L(foo)"},
      {R"j({"regex": "a*"})j", "True"},
      {R"j({"regex": "[a-z]+"})j", "True"},
      {R"j({"regex": "("})j", "True"},
      {R"j({"regex": 3})j", "True"},
      {R"j({"all": [{"kind": "k"}, {"regex": "foo"}]})j", "L(foo)"},
      {R"j({"any": [{"kind": "k"}, {"regex": "foo"}]})j", "True"},
      {R"j({"any": []})j", "True"},
      {R"j({"all": "foo"})j", "True"},
      {R"j({"any": [{"regex": "foo"}, {"regex": "bar"}]})j", "Any[L(foo),L(bar)]"},
      {R"j({"has": {"regex": "foo"}, "regex": "bar"})j", "All[L(foo),L(bar)]"},
      {R"j({"regex": "bar", "has": {"regex": "foo"}})j", "All[L(foo),L(bar)]"},
      {R"j({"inside": {"regex": "foo", "stopBy": "end"}})j", "L(foo)"},
      {R"j({"not": {"regex": "foo"}})j", "True"},
      {R"j({"follows": {"regex": "foo"}, "precedes": {"regex": "bar"}})j", "All[L(foo),L(bar)]"},
      {R"j({"pattern": "foo($A)"})j", "C0"},
      {R"j({"pattern": "foo($A); bar($B)"})j", "All[C0,C1]"},
      {R"j({"pattern": "$A"})j", "True"},
      {R"j({"pattern": {"context": "foo($A)", "selector": "call_expression"}})j", "True"},
      {R"j({"pattern": {"context": "foo($A)", "strictness": "ast"}})j", "True"},
      {R"j({"pattern": {"context": "foo($A)", "strictness": "cst"}})j", "C0"},
      {R"j({"pattern": {"context": "foo($A)", "strictness": "smart"}})j", "C0"},
      {R"j({"pattern": {"context": "foo($A)"}})j", "C0"},
      {R"j({"pattern": {"context": "foo($A)", "strictness": 3}})j", "C0"},
      {R"j({"pattern": {"selector": "x"}})j", "True"},
      {R"j({"pattern": 3})j", "True"},
      {R"j({"pattern": "foo($A)", "regex": "x", "inside": {"pattern": "bar($B)"}})j", "All[C0,C1,L(x)]"},
      {R"j({"matches": "util", "nthChild": 1, "kind": "k", "range": {}})j", "True"},
      {R"j("foo")j", "True"},
      {R"j({})j", "True"},
  };
  for (const Case& c : cases) EXPECT_EQ(requirement_of(c.rule), c.requirement) << c.rule;
}

// Tables over the leaves of some requirements, bound as a rule set binds them.
struct Fixture {
  zarvek_norvel::PrefilterTables tables;
  std::vector<PrefilterNode> requirements;

  // Binds the copies held in requirements, so a test must evaluate those and not the nodes it
  // passed in.
  explicit Fixture(std::vector<PrefilterNode> nodes) : requirements(std::move(nodes)) {
    for (PrefilterNode& requirement : requirements) {
      std::vector<std::string> texts;
      zarvek_norvel::collect_literal_texts(requirement, texts);
      for (const std::string& text : texts) tables.add_literal(text);
      // Without the clear, the literals collected above would be added as regexes too.
      texts.clear();
      zarvek_norvel::collect_regex_texts(requirement, texts);
      for (const std::string& text : texts) tables.add_regex(text);
      // Comes after the adds, when the tables hold the texts of this requirement.
      tables.bind(requirement);
    }
  }
};

PrefilterNode literal(std::string text) { return PrefilterNode{PrefilterNode::Literal{std::move(text)}}; }
PrefilterNode regex(std::string text) { return PrefilterNode{PrefilterNode::Regex{std::move(text)}}; }
PrefilterNode all(std::vector<PrefilterNode> nodes) { return PrefilterNode{PrefilterNode::All{std::move(nodes)}}; }
PrefilterNode any(std::vector<PrefilterNode> nodes) { return PrefilterNode{PrefilterNode::Any{std::move(nodes)}}; }

TEST(PrefilterMatches, LeavesAndCombinations) {
  struct Case {
    PrefilterNode requirement;
    std::string text;
    bool matches;
  };
  // An empty All holds and an empty Any does not, although the rule {"any": []} becomes True
  // before it gets here. A literal is compared as plain text, so the dot of "a.b" does not match
  // the x of "axb", while as a regex it does. In the last row \x41 is the letter A.
  const std::vector<Case> cases = {
      {PrefilterNode{PrefilterNode::True{}}, "", true},
      {all({}), "", true},
      {any({}), "x", false},
      {literal("a.b"), "axb", false},
      {regex("a.b"), "axb", true},
      {literal("abc"), "ab", false},
      {all({literal("a"), literal("z")}), "abc", false},
      {any({literal("z"), literal("c")}), "abc", true},
      {regex("(?-u)\\x41"), "A", true},
  };
  for (const Case& c : cases) {
    Fixture fixture({c.requirement});
    // No chain matcher is passed, as none of these requirements has a chain leaf.
    zarvek_norvel::PrefilterProbe probe(fixture.tables, nullptr, c.text);
    EXPECT_EQ(zarvek_norvel::prefilter_matches(fixture.requirements[0], probe), c.matches) << describe(c.requirement);
  }
}

TEST(PrefilterMatches, SharedTextIsOneEntryAndOneSearch) {
  // The text "foo" occurs three times, twice as a literal and once as a regex. The two kinds have
  // separate tables, so one entry in each is expected.
  Fixture fixture({literal("foo"), all({literal("foo"), regex("foo")})});
  EXPECT_EQ(fixture.tables.literal_count(), 1u);
  EXPECT_EQ(fixture.tables.regex_count(), 1u);
  zarvek_norvel::PrefilterProbe probe(fixture.tables, nullptr, "a foo");
  EXPECT_TRUE(zarvek_norvel::prefilter_matches(fixture.requirements[0], probe));
  EXPECT_EQ(probe.literal_memo, std::vector<std::int8_t>{1});
  // The first requirement has no regex leaf, so the regex memo is still empty; the second
  // requirement fills it.
  EXPECT_TRUE(probe.regex_memo.empty());
  EXPECT_TRUE(zarvek_norvel::prefilter_matches(fixture.requirements[1], probe));
  EXPECT_EQ(probe.regex_memo, std::vector<std::int8_t>{1});
}

// The pattern "(" gets no table entry. The probe then has to let the text through, since it cannot
// rule it out, while the locator sets missing, since it has no positions to offer.
TEST(PrefilterMatches, UncompilableRegexCountsAsSatisfiedAndItsHitsAsMissing) {
  Fixture fixture({regex("(")});
  EXPECT_EQ(fixture.tables.regex_count(), 0u);
  zarvek_norvel::PrefilterProbe probe(fixture.tables, nullptr, "text");
  EXPECT_TRUE(zarvek_norvel::prefilter_matches(fixture.requirements[0], probe));
  zarvek_norvel::HitLocator locator(fixture.tables, "text", {});
  std::vector<const PrefilterNode*> chosen;
  zarvek_norvel::count_hits(fixture.requirements[0], locator, chosen);
  EXPECT_TRUE(locator.missing);
}

TEST(PrefilterMatches, ChainsAreSettledOnceForTheFile) {
  zarvek_norvel::ChainMatcher matcher = zarvek_norvel::start_chain_matcher(SupportLang::JavaScript);
  PrefilterNode requirement = zarvek_norvel::prefilter_of_rule(matcher, json(R"j({"pattern": "foo($A)"})j"));
  // Every rule must be turned into its requirement before this line, because finishing takes the
  // matcher away. The probes below point at the finished matcher, so it has to outlive them.
  const auto finished = zarvek_norvel::finish_chain_matcher(std::move(matcher));
  ASSERT_TRUE(finished);
  zarvek_norvel::PrefilterTables tables;
  // A space between the name and the parenthesis still matches; the other text below has a second
  // name there and does not. Each text needs a probe of its own, because the chain evaluation is
  // kept in the probe.
  zarvek_norvel::PrefilterProbe probe(tables, &*finished, "x; foo (1)");
  EXPECT_TRUE(zarvek_norvel::prefilter_matches(requirement, probe));
  ASSERT_TRUE(probe.chain_evaluation);
  EXPECT_EQ(probe.chain_evaluation->anchor_hits.size(), 1u);
  zarvek_norvel::PrefilterProbe other(tables, &*finished, "x; foo bar (1)");
  EXPECT_FALSE(zarvek_norvel::prefilter_matches(requirement, other));
}

TEST(CountHits, WitnessesAndHitLists) {
  struct Case {
    PrefilterNode requirement;
    std::string text;
    std::size_t count;
    std::vector<std::string> chosen;
  };
  // A leaf counts hits that do not overlap, Any adds up its branches, and All takes its branch
  // with the fewest. For "abccc" the inner Any has 1 + 1 = 2 hits and c has 3, so All gives 2 and
  // chooses both leaves of the Any. The regex x* matches the empty string at offsets 0, 1 and 2 of
  // "ab", hence 3. A leaf without hits is still chosen, with a count of 0.
  const std::vector<Case> cases = {
      {literal("aa"), "aaaa", 2, {"L(aa)"}},
      {literal("abcdef"), "abc", 0, {"L(abcdef)"}},
      {all({}), "x", 0, {}},
      {any({}), "x", 0, {}},
      // 5, 3 and 3 hits: the first of the fewest wins
      {all({literal("a"), literal("b"), literal("c")}), "aaaaabbbccc", 3, {"L(b)"}},
      {any({literal("a"), literal("b")}), "aab", 3, {"L(a)", "L(b)"}},
      {all({any({literal("a"), literal("b")}), literal("c")}), "abccc", 2, {"L(a)", "L(b)"}},
      {regex("x*"), "ab", 3, {"R(x*)"}},
      {regex("b"), "abab", 2, {"R(b)"}},
  };
  for (const Case& c : cases) {
    Fixture fixture({c.requirement});
    zarvek_norvel::HitLocator locator(fixture.tables, c.text, {});
    // The chosen pointers lead into the requirements of the fixture, so they are valid only while
    // it lives.
    std::vector<const PrefilterNode*> chosen;
    EXPECT_EQ(zarvek_norvel::count_hits(fixture.requirements[0], locator, chosen), c.count) << describe(c.requirement);
    std::vector<std::string> names;
    for (const PrefilterNode* leaf : chosen) names.push_back(describe(*leaf));
    EXPECT_EQ(names, c.chosen) << describe(c.requirement);
    EXPECT_FALSE(locator.missing);
  }
  Fixture fixture({literal("aa")});
  zarvek_norvel::HitLocator locator(fixture.tables, "aaaa", {});
  zarvek_norvel::literal_hits(locator, fixture.requirements[0]);
  // The search goes on after the end of a hit, so offset 1 is not listed.
  EXPECT_EQ(locator.hits_of(fixture.requirements[0]), (std::vector<std::size_t>{0, 2}));
}

TEST(CountHits, ChainLeavesCountTheirVerifiedAnchors) {
  const PrefilterNode chain{PrefilterNode::Chain{1}};
  zarvek_norvel::PrefilterTables tables;
  // The list holds one count for each chain number: Chain{1} reads the 7. Neither the text nor the
  // tables are needed for it.
  zarvek_norvel::HitLocator locator(tables, "", {4, 7});
  std::vector<const PrefilterNode*> chosen;
  EXPECT_EQ(zarvek_norvel::count_hits(chain, locator, chosen), 7u);
  EXPECT_FALSE(locator.missing);
  // A True node is no literal and has no positions, so asking for its hits sets missing.
  zarvek_norvel::literal_hits(locator, PrefilterNode{PrefilterNode::True{}});
  EXPECT_TRUE(locator.missing);
}

}  // namespace

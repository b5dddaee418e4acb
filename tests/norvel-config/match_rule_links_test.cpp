// Rule matching over recorded links: the places that `nthChild` with `ofRule` counts once per
// parent, and the nodes that searches to the end remember per tree, agree with finding them
// afresh; relational rules on every node of deep or long code finish in time linear in the code.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "norvel-config/match_rule.hpp"
#include "norvel-core/tree_sitter.hpp"
#include "test_support.hpp"

namespace {

using norvel_config::NorvelRule;
using norvel_config::TreeLinks;
using norvel_core::EnvView;
using norvel_core::MetaVarEnv;
using norvel_language::SupportLang;

norvel_core::SyntaxRoot parse(const std::string& source, SupportLang lang) {
  return norvel_core::parse_text(platform::Utf8View::validate(source).value(), lang).value();
}

NorvelRule rule_of(const std::string& yaml, SupportLang lang) {
  auto rule = norvel_config::testing::compile(yaml, lang);
  EXPECT_TRUE(rule.has_value()) << yaml;
  return rule ? std::move(*rule) : norvel_config::make_any({});
}

// What the rule yields on every node in pre-order ("-" for no match) and the capture `$A` it
// leaves, walking the recorded sites as a scan does, each node matched with a copy of `start`.
std::vector<std::string> yields(const NorvelRule& rule, const norvel_core::SyntaxRoot& root, const MetaVarEnv& start) {
  TreeLinks links;
  links.use_tree(root.root());
  std::vector<std::string> out;
  for (std::uint32_t i = 0; i < links.size(); ++i) {
    EnvView env(start);
    const auto found = norvel_config::match_rule(rule, links.site(i), env, links);
    const auto captured = env.get().single("A");
    out.push_back(found ? std::string(found->text()) + (captured ? " A=" + std::string(captured->text()) : "") : "-");
  }
  return out;
}

// How many nodes of the tree the rule matches, walking its sites in pre-order as a scan does.
std::size_t count_matches(const NorvelRule& rule, const norvel_core::SyntaxRoot& root, TreeLinks& links) {
  links.use_tree(root.root());
  std::size_t matches = 0;
  for (std::uint32_t i = 0; i < links.size(); ++i) {
    const MetaVarEnv empty;
    EnvView env(empty);
    if (norvel_config::match_rule(rule, links.site(i), env, links)) ++matches;
  }
  return matches;
}

// Binds a name that no rule of these tests uses: a rule whose inner rule compares captures is
// then searched afresh from every node instead of through what the tree's memo remembers.
MetaVarEnv unrelated_binding(const norvel_core::SyntaxRoot& other) {
  MetaVarEnv bound;
  EXPECT_TRUE(norvel_core::env_bind_single(bound, "UNRELATED", other.root()));
  return bound;
}

TEST(SearchToTheEnd, RememberedNodesAgreeWithSearchingAfresh) {
  const auto root = parse(
      "function f(a) { g(a, [1, [2, h(3)]]); if (a) { return k(a, 4); } }\n"
      "const x = [5, m(6), 7, n(p(8))];\nq(9, 10);\n",
      SupportLang::JavaScript);
  const std::vector<std::string> rules = {
      "{kind: number, inside: {pattern: $A, kind: call_expression, stopBy: end}}",
      "{kind: number, inside: {pattern: $A, kind: array, stopBy: end}}",
      "{kind: arguments, has: {pattern: $A, kind: number, stopBy: end}}",
      "{kind: call_expression, has: {field: arguments, pattern: $A, kind: number, stopBy: end}}",
      "{kind: statement_block, has: {pattern: $A, kind: call_expression, stopBy: end}}",
      "{kind: number, follows: {pattern: $A, kind: call_expression, stopBy: end}}",
      "{kind: number, precedes: {pattern: $A, kind: call_expression, stopBy: end}}",
      "{kind: identifier, inside: {pattern: $A, has: {kind: number, stopBy: end}, stopBy: end}}",
      // searches pass over nodes of kinds the inner rule cannot match: a pattern's root kind,
      // the kinds any of its rules admits
      "{kind: number, inside: {pattern: h($A), stopBy: end}}",
      "{kind: variable_declarator, has: {pattern: 'n($A)', stopBy: end}}",
      "{kind: number, inside: {any: [{pattern: $A, kind: array}, {pattern: $A, kind: arguments}], stopBy: end}}",
  };
  const auto other = parse("z", SupportLang::JavaScript);
  const MetaVarEnv bound = unrelated_binding(other);
  const MetaVarEnv empty;
  for (const std::string& yaml : rules) {
    const NorvelRule rule = rule_of(yaml, SupportLang::JavaScript);
    const auto remembered = yields(rule, root, empty);
    EXPECT_EQ(remembered, yields(rule, root, bound)) << yaml;
    EXPECT_NE(std::count(remembered.begin(), remembered.end(), "-"), static_cast<std::ptrdiff_t>(remembered.size()))
        << yaml << " matches somewhere";
  }
  // what the first rule finds from the numbers: the nearest call around each
  std::vector<std::string> found;
  for (const std::string& text : yields(rule_of(rules[0], SupportLang::JavaScript), root, empty)) {
    if (text != "-") found.push_back(text);
  }
  EXPECT_EQ(found, (std::vector<std::string>{"1 A=g(a, [1, [2, h(3)]])", "2 A=g(a, [1, [2, h(3)]])", "3 A=h(3)",
                                             "4 A=k(a, 4)", "6 A=m(6)", "8 A=p(8)", "9 A=q(9, 10)", "10 A=q(9, 10)"}));
}

TEST(SearchToTheEnd, ATreeRecordedAgainStartsWithEmptyMemos) {
  const NorvelRule rule = rule_of("{kind: number, inside: {kind: array, stopBy: end}}", SupportLang::Json);
  TreeLinks links;  // kept from tree to tree, as a scanning thread keeps its links
  const auto count = [&](const norvel_core::SyntaxRoot& root) { return count_matches(rule, root, links); };
  const auto in_arrays = parse("[1, [2, 3]]", SupportLang::Json);
  const auto in_object = parse("{\"a\": 1, \"b\": 2}", SupportLang::Json);
  EXPECT_EQ(count(in_arrays), 3u);
  EXPECT_EQ(count(in_object), 0u);
  EXPECT_EQ(count(in_arrays), 3u);
}

TEST(NthChildOfRule, PlacesCountedOncePerParentAgreeWithCountingAfresh) {
  const auto root = parse("f(a, 1, b, c, 2, d, e); g(x, 3, y); h();", SupportLang::JavaScript);
  const std::vector<std::string> rules = {
      "{kind: identifier, nthChild: {position: 2, ofRule: {pattern: $A, kind: identifier}}}",
      "{nthChild: {position: 2n+1, ofRule: {kind: identifier}}}",
      "{nthChild: {position: 1, ofRule: {kind: number}, reverse: true}}",
      "{nthChild: {position: -n+2, ofRule: {pattern: $A}, reverse: true}}",
      // ofRule yields the node before a sibling, so the counted list holds other siblings
      "{nthChild: {position: n, ofRule: {kind: identifier, follows: {kind: number, stopBy: end}}}}",
      "{nthChild: {position: 2, ofRule: {has: {kind: identifier}}}}",
  };
  // a bound name that no ofRule uses: the places are then counted for each node afresh
  const auto other = parse("z", SupportLang::JavaScript);
  MetaVarEnv bound;
  ASSERT_TRUE(norvel_core::env_bind_single(bound, "UNRELATED", other.root()));
  const MetaVarEnv empty;
  for (const std::string& yaml : rules) {
    const NorvelRule rule = rule_of(yaml, SupportLang::JavaScript);
    EXPECT_EQ(yields(rule, root, empty), yields(rule, root, bound)) << yaml;
  }
  // and the places themselves, on the arguments of f
  const NorvelRule odd = rule_of(rules[1], SupportLang::JavaScript);
  std::vector<std::string> matched;
  for (const std::string& text : yields(odd, root, empty)) {
    if (text.size() == 1 && text != "-") matched.push_back(text);
  }
  EXPECT_EQ(matched, (std::vector<std::string>{"f", "a", "c", "e", "g", "x", "h"}));
}

TEST(MatchRule, RelationalRulesOnEveryNodeOfDeepAndLongCode) {
  constexpr int kSize = 100000;
  const std::string deep = std::string(kSize, '[') + "1" + std::string(kSize, ']');
  std::string long_list = "[0";
  for (int i = 1; i < kSize; ++i) long_list += ",1";
  long_list += "]";
  struct Case {
    const std::string* source;
    std::string rule;
    std::size_t matches;
  };
  // each rule looks at a bounded number of related nodes per node (a search that may walk
  // every ancestor or sibling of every node is quadratic by its nature, and not here)
  const Case cases[] = {
      {&deep, "{kind: array, nthChild: 1}", kSize},
      {&deep, "{kind: array, nthChild: {position: 1, reverse: true}}", kSize},
      {&deep, "{kind: array, inside: {kind: document}}", 1},
      {&deep, "{kind: array, inside: {kind: array, nthChild: 1}}", kSize - 1},
      {&deep, "{kind: array, follows: {regex: '^\\[$'}}", kSize - 1},
      {&deep, "{kind: array, precedes: {regex: '^]$'}}", kSize - 1},
      {&deep, "{kind: array, has: {kind: array}}", kSize - 1},
      {&deep, "{kind: number, inside: {kind: array, nthChild: 1, stopBy: end}}", 1},
      // searches to the end remember what they found for the rest of the tree
      {&deep, "{kind: array, inside: {kind: document, stopBy: end}}", kSize},
      {&deep, "{kind: array, has: {kind: number, stopBy: end}}", kSize},
      {&deep, "{kind: array, has: {regex: '^2$', stopBy: end}}", 0},
      {&long_list, "{kind: number, nthChild: {position: 2n, ofRule: {regex: '^1$'}}}", kSize / 2 - 1},
      {&long_list, "{kind: number, nthChild: {position: 1, reverse: true}}", 1},
      {&long_list, "{kind: number, follows: {regex: '^,$'}}", kSize - 1},
      {&long_list, "{kind: number, precedes: {regex: '^,$', stopBy: {regex: '^,$'}}}", kSize - 1},
      {&long_list, "{kind: array, has: {regex: '^0$', stopBy: end}}", 1},
      {&long_list, "{kind: number, follows: {regex: '^0$', stopBy: end}}", kSize - 1},
      {&long_list, "{kind: number, precedes: {regex: '^0$', stopBy: end}}", 0},
      {&long_list, "{kind: number, precedes: {regex: '^]$', stopBy: end}}", kSize},
  };
  for (const Case& c : cases) {
    const auto root = parse(*c.source, SupportLang::Json);
    const NorvelRule rule = rule_of(c.rule, SupportLang::Json);
    TreeLinks links;
    EXPECT_EQ(count_matches(rule, root, links), c.matches) << c.rule;
  }
}

}  // namespace

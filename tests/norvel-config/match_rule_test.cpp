// match_rule: relational searches in every stop mode, captures kept only on success, no recursion over the source.
#include "norvel-config/match_rule.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvel-core/node_iteration.hpp"
#include "norvel-core/tree_sitter.hpp"
#include "test_support.hpp"

namespace {

using norvel_config::NorvelRule;
using norvel_config::TreeLinks;
using norvel_config::testing::compile;
using norvel_core::EnvView;
using norvel_core::MetaVarEnv;
using norvel_core::Node;
using norvel_language::SupportLang;

// The source must be valid UTF-8, since the validated view is dereferenced without a check. Most
// tests here use the JavaScript default; the deep nesting test passes Json.
norvel_core::SyntaxRoot parse(const std::string& source, SupportLang lang = SupportLang::JavaScript) {
  auto text = platform::Utf8View::validate(source);
  auto root = norvel_core::parse_text(*text, lang);
  EXPECT_TRUE(root.has_value());
  return std::move(*root);
}

// Compiles a rule and, when that fails, reports the YAML with the whole error chain as a non-fatal
// failure. An `any` with no alternatives then stands in, so the caller runs on and the other rows
// of a table are still checked.
NorvelRule rule_of(const std::string& yaml, SupportLang lang = SupportLang::JavaScript) {
  auto rule = compile(yaml, lang);
  if (!rule) {
    ADD_FAILURE() << yaml << ": " << platform::chain(rule.error()).display();
    return norvel_config::make_any({});  // matches nothing
  }
  // The result wrapper holds the rule, so it has to be moved out explicitly; returning `*rule`
  // alone would ask for a copy.
  return std::move(*rule);
}

// For every node of `kind` in document order: the text the rule yields on it, or "-".
std::vector<std::string> yields(const std::string& yaml, const std::string& source, std::string_view kind) {
  const NorvelRule rule = rule_of(yaml);
  const auto root = parse(source);
  // One set of links serves every node of this tree. It is local to the call, so nothing recorded
  // for one source can reach another.
  TreeLinks links;
  std::vector<std::string> out;
  for (const Node node : norvel_core::pre_order(root.root())) {
    if (node.kind() != kind) continue;
    // Each node starts from its own empty environment; a capture left by one node would otherwise
    // constrain the match on the next.
    const MetaVarEnv empty;
    EnvView env(empty);
    auto found = norvel_config::match_rule(rule, node, env, links);
    // The text is that of the node the rule yields, which need not be the node tested: `{has:
    // {kind: identifier}}` on the call `f(a, g(b))` gives "f". It is copied into a string because
    // the tree goes away when this function returns.
    out.push_back(found ? std::string(found->text()) : "-");
  }
  return out;
}

using Texts = std::vector<std::string>;

// One table row. `kind` picks the nodes to test and `expected` holds one entry for each of them in
// pre-order, "-" included, so a row also fixes how many such nodes the source has.
struct Case {
  std::string rule;
  std::string source;
  std::string kind;
  Texts expected;
};

TEST(MatchRule, RelationalSearchesInEveryStopMode) {
  // Its identifiers in pre-order are f, a, g, b, and its calls are the whole text and then `g(b)`.
  // The expected lists below follow that order.
  const std::string calls = "f(a, g(b))";
  // The first three rows show the stop modes. With no `stopBy` only the parent is tried, so g,
  // whose parent is the inner call, fails. With `end` the search climbs on and g reaches the outer
  // arguments. With a stop rule on arguments, f reaches the statement, while a, g and b are halted
  // at an arguments node first. With `field: arguments` and `end`, g matches although it is the
  // function of its own call, because that call lies in the arguments of the outer one.
  const std::vector<Case> cases = {
      // inside
      {"{kind: identifier, inside: {kind: arguments}}", calls, "identifier", {"-", "a", "-", "b"}},
      {"{kind: identifier, inside: {kind: arguments, stopBy: end}}", calls, "identifier", {"-", "a", "g", "b"}},
      {"{kind: identifier, inside: {kind: expression_statement, stopBy: {kind: arguments}}}",
       calls,
       "identifier",
       {"f", "-", "-", "-"}},
      {"{kind: identifier, inside: {kind: call_expression, field: function}}",
       calls,
       "identifier",
       {"f", "-", "g", "-"}},
      {"{kind: identifier, inside: {kind: call_expression, field: function, stopBy: end}}",
       calls,
       "identifier",
       {"f", "-", "g", "-"}},
      {"{kind: identifier, inside: {kind: call_expression, field: arguments, stopBy: end}}",
       calls,
       "identifier",
       {"-", "a", "g", "b"}},
      {"{kind: identifier, inside: {kind: call_expression, field: arguments, stopBy: {kind: arguments}}}",
       calls,
       "identifier",
       {"-", "-", "-", "-"}},
      {"{kind: program, inside: {kind: program, stopBy: end}}", calls, "program", {"-"}},
      // inside yields what its sub-rule yields: a has alone yields the descendant, an all the ancestor
      {"{inside: {has: {regex: '^g$'}, stopBy: end}}", calls, "identifier", {"-", "-", "g", "g"}},
      {"{inside: {all: [{kind: call_expression}, {has: {regex: '^g$'}}], stopBy: end}}",
       calls,
       "identifier",
       {"-", "-", "g(b)", "g(b)"}},
      // has: neighbor, end (never the node itself), stop rule (the stopping node is still tried)
      {"{has: {kind: identifier}}", calls, "call_expression", {"f", "g"}},
      {"{kind: call_expression, has: {kind: call_expression, stopBy: end}}", calls, "call_expression", {calls, "-"}},
      {"{kind: call_expression, has: {regex: '^b$', stopBy: {kind: call_expression}}}",
       calls,
       "call_expression",
       {"-", "g(b)"}},
      {"{kind: call_expression, has: {kind: call_expression, stopBy: {kind: call_expression}}}",
       calls,
       "call_expression",
       {calls, "-"}},
      {"{kind: call_expression, has: {kind: arguments, stopBy: {kind: arguments}}}",
       calls,
       "call_expression",
       {calls, "g(b)"}},
      {"{has: {field: arguments, kind: arguments}}", calls, "call_expression", {"(a, g(b))", "(b)"}},
      {"{has: {field: arguments, kind: identifier}}", calls, "call_expression", {"-", "-"}},
      {"{has: {field: arguments, kind: arguments, stopBy: end}}", calls, "call_expression", {"(a, g(b))", "(b)"}},
      {"{has: {field: arguments, regex: '^b$', stopBy: end}}", calls, "call_expression", {"b", "b"}},
      {"{has: {field: arguments, kind: identifier, stopBy: {kind: call_expression}}}",
       calls,
       "call_expression",
       {"a", "b"}},
      {"{has: {field: arguments, regex: '^b$', stopBy: {kind: call_expression}}}",
       calls,
       "call_expression",
       {"-", "b"}},
      // precedes and follows
      {"{kind: identifier, follows: {regex: '^,$'}}", "f(a, b)", "identifier", {"-", "-", "b"}},
      {"{kind: identifier, follows: {kind: identifier, stopBy: end}}",
       "f(a, b, c)",
       "identifier",
       {"-", "-", "b", "c"}},
      {"{kind: identifier, precedes: {kind: identifier, stopBy: end}}",
       "f(a, b, c)",
       "identifier",
       {"-", "a", "b", "-"}},
      {"{follows: {kind: identifier, stopBy: end}}", "f(a, b, c)", "identifier", {"-", "-", "a", "b"}},
      {"{kind: identifier, follows: {regex: '^a$', stopBy: {regex: '^b$'}}}",
       "f(a, b, c)",
       "identifier",
       {"-", "-", "b", "-"}},
      {"{kind: identifier, precedes: {regex: '^c$', stopBy: {regex: '^b$'}}}",
       "f(a, b, c)",
       "identifier",
       {"-", "-", "b", "-"}},
      // a node without a parent has no siblings
      {"{precedes: {regex: '.', stopBy: end}}", "a; b;", "program", {"-"}},
      {"{follows: {regex: '.', stopBy: end}}", "a; b;", "program", {"-"}},
      // nthChild counts named siblings only
      {"{kind: identifier, nthChild: 1}", "f(a, b, c)", "identifier", {"f", "a", "-", "-"}},
      {"{kind: identifier, nthChild: 2}", "f(a, b, c)", "identifier", {"-", "-", "b", "-"}},
      {"{kind: identifier, nthChild: '2n'}", "f(a, b, c, d)", "identifier", {"-", "-", "b", "-", "d"}},
      {"{kind: identifier, nthChild: '-n+2'}", "f(a, b, c)", "identifier", {"f", "a", "b", "-"}},
      {"{kind: identifier, nthChild: n}", "f(a, b)", "identifier", {"f", "a", "b"}},
      {"{kind: identifier, nthChild: 0}", "f(a, b)", "identifier", {"-", "-", "-"}},
      {"{kind: identifier, nthChild: {position: 1, reverse: true}}", "f(a, b, c)", "identifier", {"-", "-", "-", "c"}},
      {"{kind: identifier, nthChild: {position: 2, ofRule: {kind: identifier}}}",
       "f(a, 1, b, c)",
       "identifier",
       {"-", "-", "b", "-"}},
      {"{kind: identifier, nthChild: '-n-2147483647'}", "f(a)", "identifier", {"-", "-"}},
      {"{nthChild: 1}", "a;", "program", {"-"}},
      // selectors through the same matcher
      {"{kind: 'arguments > identifier'}", calls, "identifier", {"-", "a", "-", "b"}},
      {"{kind: 'identifier:nth-last-child(1)'}", "f(a, b)", "identifier", {"-", "-", "b"}},
      {"{kind: 'call_expression:has(> arguments identifier)'}", calls, "call_expression", {"-", "g(b)"}},
      {"{kind: 'call_expression:has(arguments identifier)'}", calls, "call_expression", {calls, "g(b)"}},
      {"{kind: 'identifier ~ call_expression'}", "f(a, g(b))", "call_expression", {"-", "g(b)"}},
      // regex and range
      {"{kind: identifier, regex: 'g'}", calls, "identifier", {"-", "-", "g", "-"}},
      {"{regex: '^g$'}", calls, "call_expression", {"-", "-"}},
      {"{regex: 'g'}", calls, "call_expression", {calls, "g(b)"}},
      {"{range: {start: {line: 0, column: 0}, end: {line: 0, column: 3}}}", "abc;\n", "identifier", {"abc"}},
      {"{range: {start: {line: 0, column: 0}, end: {line: 0, column: 3}}}", "abc;\n", "expression_statement", {"-"}},
      {"{range: {start: {line: 1, column: 6}, end: {line: 1, column: 7}}}",
       "x;\n'\u00e9' + d;",
       "identifier",
       {"-", "d"}},
      {"{range: {start: {line: 1}, end: {line: 1}}}", "x;\n'\u00e9' + d;", "identifier", {"-", "d"}},
  };
  // For `-n+2`, n=0 gives place 2 and n=1 gives place 1, so a and b match, c does not, and f
  // matches as the first child of its call. In the range rows columns count characters: d is at
  // column 6 after the two-byte é, where a byte count would give 7. All rows share this line, so
  // the message names the rule and source.
  for (const Case& c : cases) EXPECT_EQ(yields(c.rule, c.source, c.kind), c.expected) << c.rule << " on " << c.source;
}

TEST(MatchRule, CompositesKeepOnlyTheCapturesOfSuccess) {
  const auto root = parse("f(x, x); f(x, y);");
  std::vector<Node> calls;
  for (const Node node : norvel_core::pre_order(root.root())) {
    if (node.kind() == "call_expression") calls.push_back(node);
  }
  // Fatal, because the checks below index both calls: `calls[0]` is `f(x, x)` and `calls[1]` is
  // `f(x, y)`.
  ASSERT_EQ(calls.size(), 2u);
  // Captures are appended whether or not the rule matched. A bare "none" or "match" therefore also
  // asserts that neither A nor B was left in the environment.
  auto run = [&](const std::string& yaml, const Node& node) {
    const NorvelRule rule = rule_of(yaml);
    const MetaVarEnv empty;
    EnvView env(empty);
    auto found = norvel_config::match_rule(rule, node, env);
    std::string out = found ? "match" : "none";
    for (const char* name : {"A", "B"}) {
      if (auto bound = env.get().single(name)) out += fmt::format(" {}={}", name, bound->text());
    }
    return out;
  };
  // The parts of `all` share captures: the first binds A=x and B=x, and the second then needs both
  // arguments to equal A.
  EXPECT_EQ(run("{all: [{pattern: 'f($A, $B)'}, {pattern: 'f($A, $A)'}]}", calls[0]), "match A=x B=x");
  // The first part succeeds with A=x and B=y, then the second fails because x and y differ. The
  // bindings of the first part must go with it.
  EXPECT_EQ(run("{all: [{pattern: 'f($A, $B)'}, {pattern: 'f($A, $A)'}]}", calls[1]), "none");
  // The first alternative fails on the second argument. Nothing it may have bound on the way
  // stays, so the `kind` alternative gives a match with no captures.
  EXPECT_EQ(run("{any: [{pattern: '$A(x, y)'}, {kind: call_expression}]}", calls[0]), "match");
  // Both alternatives fit this call; the first one wins, which is why A is bound.
  EXPECT_EQ(run("{any: [{pattern: '$A(x, y)'}, {kind: call_expression}]}", calls[1]), "match A=f");
  EXPECT_EQ(run("{kind: call_expression, not: {pattern: '$A(x, y)'}}", calls[0]), "match");
  EXPECT_EQ(run("{kind: call_expression, not: {pattern: '$A(x, y)'}}", calls[1]), "none");
  // a relational rule alone yields what its sub-rule found; with another key the node tested
  EXPECT_EQ(run("{has: {pattern: '$B', kind: arguments}}", calls[0]), "match B=(x, x)");
  // the stop rule's captures are never kept
  EXPECT_EQ(run("{kind: call_expression, has: {kind: identifier, stopBy: {pattern: $A}}}", calls[0]), "match");
  // nthChild keeps what ofRule captured on the node itself, not on the other siblings
  const NorvelRule nth = rule_of("{kind: identifier, nthChild: {position: 2, ofRule: {pattern: $A}}}");
  // The search starts at the second call itself, so its callee f is collected too, and the
  // arguments x and y are at indexes 1 and 2.
  std::vector<Node> args;
  for (const Node node : norvel_core::pre_order(calls[1])) {
    if (node.kind() == "identifier") args.push_back(node);
  }
  ASSERT_EQ(args.size(), 3u);  // f, x, y
  const MetaVarEnv empty;
  EnvView env(empty);
  // To count y as second, `ofRule` must first accept x. Had that kept A=x, y would no longer fit
  // `$A`.
  ASSERT_TRUE(norvel_config::match_rule(nth, args[2], env).has_value());
  EXPECT_EQ(env.get().single("A")->text(), "y");
  // a position that does not fit leaves no capture behind, so a relational search that tries
  // the next candidate with the same environment is not constrained by it
  const NorvelRule bare_nth = rule_of("{nthChild: {position: 2, ofRule: {pattern: $A}}}");
  EnvView untouched(empty);
  // x fits `ofRule` but stands at place 1, not 2, so the binding A=x made while testing it has to
  // be undone.
  EXPECT_FALSE(norvel_config::match_rule(bare_nth, args[1], untouched).has_value());
  EXPECT_FALSE(untouched.get().single("A").has_value());
  // `has` tries the children of the call in turn: f is at place 1 and fails, then the argument
  // list at place 2 fits. A leftover A=f would have rejected it.
  EXPECT_EQ(run("{kind: call_expression, has: {nthChild: {position: 2, ofRule: {pattern: $A}}}}", calls[1]),
            "match A=(x, y)");
  // a capture bound before constrains ofRule on every sibling
  EnvView bound = EnvView::owning(MetaVarEnv{});
  ASSERT_TRUE(norvel_core::env_bind_single(bound.to_mut(), "A", args[2]));
  // With A already bound to y, x no longer fits `ofRule`. That makes y the first counted sibling
  // instead of the second, and the same rule that matched it above now fails.
  EXPECT_FALSE(norvel_config::match_rule(nth, args[2], bound).has_value());
}

TEST(MatchRule, RelationalSearchesDoNotRecurseOverTheSource) {
  // Deep enough that a search using one stack frame per nested array would risk running out of
  // stack.
  constexpr int kDepth = 100000;
  std::string source(kDepth, '[');
  source += "1";
  source += std::string(kDepth, ']');
  const auto root = parse(source, SupportLang::Json);
  std::optional<Node> outer, number;
  for (const Node node : norvel_core::pre_order(root.root())) {
    // Pre-order visits parents first, so the first array seen is the outermost, and the guard
    // keeps later ones from replacing it.
    if (!outer && node.kind() == "array") outer = node;
    if (node.kind() == "number") number = node;
  }
  ASSERT_TRUE(outer && number);
  auto check = [&](const std::string& yaml, const Node& node) {
    const NorvelRule rule = rule_of(yaml, SupportLang::Json);
    const MetaVarEnv empty;
    EnvView env(empty);
    // Fresh links for each check, so no search can lean on what an earlier one recorded and each
    // covers the depth itself.
    TreeLinks links;
    return norvel_config::match_rule(rule, node, env, links).has_value();
  };
  EXPECT_TRUE(check("{kind: array, has: {kind: number, stopBy: end}}", *outer));
  // The source has no object, so this stop rule never fires and the search must go down through
  // all the arrays by the stop-rule path.
  EXPECT_TRUE(check("{kind: array, has: {kind: number, stopBy: {kind: object}}}", *outer));
  // A failing search can't end early: it has to visit everything below the outermost array before
  // giving up.
  EXPECT_FALSE(check("{kind: array, has: {kind: object, stopBy: end}}", *outer));
  // The same depth in the other direction, climbing from the innermost number through every array
  // to the document.
  EXPECT_TRUE(check("{kind: number, inside: {kind: document, stopBy: end}}", *number));
  EXPECT_TRUE(check("{kind: number, inside: {kind: document, stopBy: {kind: object}}}", *number));
}

}  // namespace

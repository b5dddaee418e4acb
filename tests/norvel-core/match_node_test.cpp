// Node matching: every strictness level as a table, ellipses and captures, contextual patterns, failed matches.
#include "norvel-core/match_node.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "norvel-language/parsers.hpp"
#include "pattern_fixture.hpp"

namespace {

using norvel_core::EnvView;
using norvel_core::MetaVarEnv;
using norvel_core::Pattern;
using norvel_core::PatternNode;
using norvel_core::Strictness;
using norvel_language::SupportLang;
using pattern_fixture::compile;
using pattern_fixture::parse;

// One pattern against one code text under all six levels. `levels` marks, in the order
// cst, smart, ast, relaxed, signature, template, with 'x' where the pattern matches.
struct StrictnessCase {
  std::string what;
  SupportLang lang;
  std::string pattern;
  std::string code;
  std::string levels;
  // Left empty in rows that match at no level; it is compared where a match is both found and
  // expected.
  std::string matched;  // the text of the first matching node, in pre-order
  // When empty, the whole tree is searched in pre-order and the first match counts.
  std::string at_kind;  // match only at the first node of this kind
};

// The table is built on the first call and then shared by the test instances of all six levels;
// being a function-local static, it stays valid for the references handed out.
const std::vector<StrictnessCase>& strictness_cases() {
  static const std::vector<StrictnessCase> cases = {
      {"identical code", SupportLang::JavaScript, "f(a)", "f(a)", "xxxxxx", "f(a)", ""},
      {"extra before a named terminal", SupportLang::JavaScript, "f(a, b)", "f(a, /* c */ b)", "-x-xxx",
       "f(a, /* c */ b)", ""},
      {"extra before an unnamed terminal", SupportLang::JavaScript, "f(a)", "f(a /* c */)", "-x-xxx", "f(a /* c */)",
       ""},
      {"unnamed terminals of different kinds", SupportLang::JavaScript, "f(a)", "f(a,)", "-xxxxx", "f(a,)", ""},
      {"named leaf with another text", SupportLang::JavaScript, "f(a)", "f(b)", "----x-", "f(b)", ""},
      {"keyword only the code has", SupportLang::JavaScript, "function f() {}", "async function f() {}", "-xxxxx",
       "async function f() {}", ""},
      {"keyword only the pattern has", SupportLang::JavaScript, "async function f() {}", "function f() {}", "--xxx-",
       "function f() {}", ""},
      {"leaf of another kind with the same text", SupportLang::JavaScript, "foo", "this.foo", "-----x", "foo", ""},
      {"leaf of the same kind with another text", SupportLang::JavaScript, "foo", "a + 1", "----x-", "a", ""},
      {"internal node of another kind", SupportLang::JavaScript, "[a]", "const [a] = x;", "-----x", "[a]", ""},
      {"internal goal facing a comment", SupportLang::JavaScript, "f(g(x))", "f(/* c */ g(x))", "------", "", ""},
      {"exhausted: separator and ellipsis left", SupportLang::JavaScript, "f(a, $$$)", "f(a)", "--xxx-", "f(a)", ""},
      {"exhausted: unnamed-capture left", SupportLang::JavaScript, "f(a, $$B)", "f(a)", "--xxx-", "f(a)", ""},
      {"exhausted: named capture left", SupportLang::JavaScript, "f(a, $B)", "f(a)", "------", "", ""},
      {"leftover named child", SupportLang::JavaScript, "let a = 1", "let a = 1, b = 2", "-x----", "let a = 1, b = 2",
       ""},
      {"leftover unnamed child", SupportLang::JavaScript, "let a = 1", "let a = 1;", "-xxxx-", "let a = 1;", ""},
      {"leftover extra child", SupportLang::Python, "if x:\n    a", "if x:\n    a\n    # c\nb\n", "-x-xxx",
       "if x:\n    a\n    # c", ""},
      {"root meta-variable on a comment", SupportLang::JavaScript, "$A", "x; /* c */", "xxx---", "/* c */", "comment"},
  };
  return cases;
}

class StrictnessTable : public ::testing::TestWithParam<Strictness> {};

// Runs the whole table at the level given by the test parameter. Pattern and code are compiled and
// parsed anew for each row, and a wrong row does not stop the rest, so one run lists all the rows
// that disagree at this level.
TEST_P(StrictnessTable, EveryCaseAtThisLevel) {
  const Strictness level = GetParam();
  for (const StrictnessCase& c : strictness_cases()) {
    const auto pattern = compile(c.lang, c.pattern, level);
    const auto root = parse(c.lang, c.code);
    std::optional<norvel_core::NodeMatch> found;
    if (c.at_kind.empty()) {
      found = pattern_fixture::first_match(pattern, root);
    } else {
      // A lone `$A` can match an outer node that a pre-order search reaches before the comment, so
      // this row has to be tried directly at the node of the given kind.
      found = pattern_fixture::match_at(pattern, pattern_fixture::find_kind(root, c.at_kind));
    }
    // The level's numeric value is the index into the string, so the enumerators have to be
    // numbered from zero in the order of the columns. For "--xxx-", Ast has index 2 and expects a
    // match, while Smart has index 1 and expects none.
    const bool expected = c.levels[static_cast<std::size_t>(level)] == 'x';
    EXPECT_EQ(found.has_value(), expected) << c.what;
    // An unexpected match has already been reported above, and its row may have no text to compare
    // with.
    if (found && expected) {
      EXPECT_EQ(found->node.text(), c.matched) << c.what;
    }
  }
}

// GoogleTest accepts letters, digits and underscores in these names and needs them to be unique,
// so a level's name has to meet both conditions.
INSTANTIATE_TEST_SUITE_P(Levels, StrictnessTable,
                         ::testing::Values(Strictness::Cst, Strictness::Smart, Strictness::Ast, Strictness::Relaxed,
                                           Strictness::Signature, Strictness::Template),
                         [](const auto& info) { return std::string(norvel_core::strictness_name(info.param)); });

// Captures of a match under the default strictness.
struct CaptureCase {
  std::string what;
  SupportLang lang;
  std::string pattern;
  std::string code;
  bool matches;
  // Expected text by capture name. Names bound by the match but missing here or in `multis` are
  // not checked, so a row has to list what it wants verified.
  std::map<std::string, std::string> singles;
  std::map<std::string, std::vector<std::string>> multis;
  // Rows may leave this out; the last row of the table sets Ast because it depends on a skip made
  // at that level.
  Strictness strictness = Strictness::Smart;
};

// An ellipsis is lazy and is not extended later: the goal after it ends it at the first node that
// goal accepts. With `f($$$A, $B)` on `f(1, 2)`, `$B` accepts 1 at once, `, 2` is left over, and
// the match fails. On `f(1)` the same choice succeeds, with A empty and B bound to 1. The
// separator before the following goal is not part of the capture, which is why `f($$$A, x, $$$B)`
// gives A just "1".
TEST(MatchPattern, EllipsesAndCaptures) {
  using Texts = std::vector<std::string>;
  const CaptureCase cases[] = {
      {"a trailing ellipsis takes separators but not the closing parenthesis",
       SupportLang::JavaScript,
       "f($$$ARGS)",
       "f(1, 2)",
       true,
       {},
       {{"ARGS", Texts{"1", ",", "2"}}}},
      {"an ellipsis matches no arguments", SupportLang::JavaScript, "f($$$ARGS)", "f()", true, {}, {{"ARGS", Texts{}}}},
      {"the goal after an ellipsis ends it at its first match",
       SupportLang::JavaScript,
       "f($$$A, $B)",
       "f(1, 2)",
       false,
       {},
       {}},
      {"an ellipsis may take nothing",
       SupportLang::JavaScript,
       "f($$$A, $B)",
       "f(1)",
       true,
       {{"B", "1"}},
       {{"A", Texts{}}}},
      {"adjacent ellipses: the first takes one node and binds none",
       SupportLang::JavaScript,
       "f($$$A, $$$B)",
       "f(1, 2, 3)",
       true,
       {},
       {{"A", Texts{}}, {"B", Texts{",", "2", ",", "3"}}}},
      {"lazy ellipses stop at the first matching node",
       SupportLang::JavaScript,
       "f($$$A, x, $$$B)",
       "f(1, x, 2, x)",
       true,
       {},
       {{"A", Texts{"1"}}, {"B", Texts{"2", ",", "x"}}}},
      // the goal after an ellipsis is an internal node: its trial sees the captures made so
      // far, and what a failed trial bound on its way (X = 5 below) is thrown away
      {"an internal goal after an ellipsis is tried with the captures so far",
       SupportLang::JavaScript,
       "f($B, $$$A, g($B))",
       "f(2, g(1), g(2))",
       true,
       {{"B", "2"}},
       {{"A", Texts{"g(1)"}}}},
      {"a failed trial of an internal goal leaves no captures",
       SupportLang::JavaScript,
       "f($$$A, g($X, 1))",
       "f(g(5, 2), g(6, 1))",
       true,
       {{"X", "6"}},
       {{"A", Texts{"g(5, 2)"}}}},
      {"a failed trial below a trial leaves no captures",
       SupportLang::JavaScript,
       "f($$$A, g($$$B, h($X, 1)))",
       "f(g(h(5, 2)), g(h(5, 2), h(6, 1)))",
       true,
       {{"X", "6"}},
       {{"A", Texts{"g(h(5, 2))"}}, {"B", Texts{"h(5, 2)"}}}},
      {"a single capture and the rest",
       SupportLang::JavaScript,
       "f($A, $$$REST)",
       "f(1, 2, 3)",
       true,
       {{"A", "1"}},
       {{"REST", Texts{"2", ",", "3"}}}},
      {"one capture, two arguments", SupportLang::JavaScript, "f($A)", "f(x, y)", false, {}, {}},
      {"the same capture twice: equal", SupportLang::JavaScript, "$A == $A", "a.b == a.b", true, {{"A", "a.b"}}, {}},
      {"the same capture twice: different", SupportLang::JavaScript, "$A == $A", "a == b", false, {}, {}},
      {"a multi capture twice ignores separators",
       SupportLang::JavaScript,
       "[f($$$A), g($$$A)]",
       "[f(1, 2), g(1, 2,)]",
       true,
       {},
       {{"A", Texts{"1", ",", "2", ","}}}},
      {"a multi capture twice with another count",
       SupportLang::JavaScript,
       "[f($$$A), g($$$A)]",
       "[f(1, 2), g(1)]",
       false,
       {},
       {}},
      {"a multi capture twice with another node",
       SupportLang::JavaScript,
       "[f($$$A), g($$$A)]",
       "[f(1, 2), g(1, 3)]",
       false,
       {},
       {}},
      {"substituted sigils",
       SupportLang::Python,
       "print($A, $$$REST)",
       "print(x, 1, 2)",
       true,
       {{"A", "x"}},
       {{"REST", Texts{"1", ",", "2"}}}},
      {"a named capture refuses an unnamed node, an unnamed one takes it",
       SupportLang::JavaScript,
       "[$$A, $B]",
       "[1, 2]",
       true,
       {{"A", "1"}, {"B", "2"}},
       {}},
      // the separator is skipped against the error node, so the ellipsis meets it as a
      // single goal and takes exactly that one node
      {"an ellipsis reached by a skip takes one node",
       SupportLang::JavaScript,
       "f(a, $$$B)",
       "f(a b)",
       true,
       {},
       {{"B", Texts{"b"}}},
       Strictness::Ast},
  };
  for (const CaptureCase& c : cases) {
    const auto root = parse(c.lang, c.code);
    const auto found = pattern_fixture::first_match(compile(c.lang, c.pattern, c.strictness), root);
    // Asserting rather than expecting ends the test at a row with the wrong outcome, since the
    // checks below read the captures out of `found`.
    ASSERT_EQ(found.has_value(), c.matches) << c.what;
    // Rows that expect no match have no environment to look into and are done here.
    if (!found) continue;
    for (const auto& [name, text] : c.singles)
      EXPECT_EQ(pattern_fixture::single_text(found->env, name), text) << c.what;
    for (const auto& [name, texts] : c.multis)
      EXPECT_EQ(pattern_fixture::multi_texts(found->env, name), texts) << c.what;
  }
}

TEST(MatchPattern, RepeatedCaptureKeepsTheLaterOccurrence) {
  const auto root = parse(SupportLang::JavaScript, "a == a");
  const auto found = pattern_fixture::first_match(compile(SupportLang::JavaScript, "$A == $A"), root);
  ASSERT_TRUE(found.has_value());
  // Both occurrences have the text "a", so the position tells them apart: in `a == a` the left one
  // starts at byte 0 and the right one at byte 5. Binding an equal node again replaces the stored
  // one.
  EXPECT_EQ(found->env.single("A")->start_byte(), 5u);
}

TEST(MatchPattern, ContextualPatternMatchesOnlyItsSelectedKind) {
  // The class around the assignment just gives the parser a context. The selected kind becomes the
  // pattern's root, so the match succeeds in code that has no class, and the call `f(y)`, met
  // earlier in the walk, is passed over.
  const auto pattern = compile(SupportLang::Python, "class A:\n    $X = $V", Strictness::Smart, "assignment");
  const auto root = parse(SupportLang::Python, "f(y)\ny = 2\n");
  const auto found = pattern_fixture::first_match(pattern, root);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->node.kind(), "assignment");
  EXPECT_EQ(pattern_fixture::single_text(found->env, "X"), "y");
  EXPECT_EQ(pattern_fixture::single_text(found->env, "V"), "2");
}

// Follows one view through a failed match, a match without captures and a match with captures. The
// three calls share `view`, so their order matters: once the last one has made the view own its
// environment, `is_owned` could no longer show that the earlier two copied nothing.
TEST(MatchPattern, AFailedMatchLeavesTheEnvironmentAsItWas) {
  const auto root = parse(SupportLang::JavaScript, "f(1, 2); 3");
  MetaVarEnv env;
  // Occurrences are counted from zero, so number 2 is the literal 3 after the call.
  ASSERT_TRUE(norvel_core::env_bind_single(env, "A", pattern_fixture::find_kind(root, "number", 2)));
  EnvView view(env);
  const auto call = pattern_fixture::find_kind(root, "call_expression");
  // B binds 1 on the way, then A (bound to 3) refuses 2
  EXPECT_FALSE(norvel_core::match_pattern(compile(SupportLang::JavaScript, "f($B, $A)"), call, view));
  // The binding of B went into a copy that was dropped with the failure, so the view still borrows
  // `env` and sees A alone.
  EXPECT_FALSE(view.is_owned());
  EXPECT_EQ(view.get().singles().size(), 1u);

  // a match that binds nothing copies nothing; one that binds commits its copy
  EXPECT_TRUE(norvel_core::match_pattern(compile(SupportLang::JavaScript, "f(1, 2)"), call, view));
  EXPECT_FALSE(view.is_owned());
  EXPECT_TRUE(norvel_core::match_pattern(compile(SupportLang::JavaScript, "f($B, $C)"), call, view));
  EXPECT_TRUE(view.is_owned());
  // The copy starts from what the view already held: A from `env`, plus B and C from this match.
  EXPECT_EQ(view.get().singles().size(), 3u);
  // The writes went to the view's own copy, so the environment it was created from still holds
  // just A.
  EXPECT_EQ(env.singles().size(), 1u);
}

TEST(MatchPattern, InternalGoalWithoutChildrenMatchesAnyNodeOfItsKindWithChildren) {
  const auto root = parse(SupportLang::JavaScript, "f(x)");
  const auto arguments = norvel_language::kind_id_of_name(SupportLang::JavaScript, "arguments");
  // The pattern is built by hand as a flat list with its root at index 0. An internal node names
  // its kind, the index of its first child and the number of its children. Here the count is 0, so
  // the index 1 points just past the single node.
  const Pattern bare({PatternNode{PatternNode::Internal{arguments, 1, 0}}}, std::nullopt);
  const auto found = pattern_fixture::first_match(bare, root);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->node.text(), "(x)");
}

// A goal with the error kind accepts a node of whatever kind, but the rest of the goal still
// applies: the root needs its two children to match and the first one has the text "f".
TEST(MatchPattern, ErrorKindGoalsAcceptAnyKind) {
  const auto root = parse(SupportLang::JavaScript, "f(x)");
  const auto error = norvel_language::kErrorKindId;
  // The root's children are the two nodes from index 1 on. In pre-order, the call is the first
  // node with a child `f` followed by one more, and that second child, the argument list `(x)`,
  // becomes ARGS.
  const Pattern any_call({PatternNode{PatternNode::Internal{error, 1, 2}},
                          PatternNode{PatternNode::Terminal{true, error, "f"}},
                          PatternNode{PatternNode::MetaVar{{norvel_core::MetaVariable::Capture{"ARGS", true}}}}},
                         std::nullopt);
  const auto found = pattern_fixture::first_match(any_call, root);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->node.kind(), "call_expression");
  EXPECT_EQ(pattern_fixture::single_text(found->env, "ARGS"), "(x)");
}

// Tries single goals against single nodes, so the step itself is visible: it tells which side may
// be passed over, the goal, the candidate, both or neither.
TEST(MatchPatternNode, ReportsSkipsForLeafGoals) {
  const auto root = parse(SupportLang::JavaScript, "f(a /* c */, b)");
  const auto comment = pattern_fixture::find_kind(root, "comment");
  const auto comma = *comment.next_sibling();
  const auto pattern = compile(SupportLang::JavaScript, "f(a)");
  // The root call has the callee and the argument list as children, so index 1 is the list, whose
  // own children are `(`, `a` and `)`. That makes `args[2]` the unnamed closing parenthesis and
  // `args[1]` the named leaf.
  const auto args = pattern.children(*pattern.children(*pattern.root().internal())[1].internal());
  const PatternNode& close = args[2];
  MetaVarEnv env;
  EnvView view(env);
  using norvel_core::MatchStep;
  // The same goal and comment give three answers. Smart passes over the comment because it is
  // extra, Ast gives up the unnamed goal instead, and Cst passes over nothing.
  EXPECT_EQ(norvel_core::match_pattern_node(pattern, close, comment, view, Strictness::Smart),
            MatchStep::SkipCandidate);
  EXPECT_EQ(norvel_core::match_pattern_node(pattern, close, comment, view, Strictness::Ast), MatchStep::SkipGoal);
  EXPECT_EQ(norvel_core::match_pattern_node(pattern, close, comment, view, Strictness::Cst), MatchStep::NoMatch);
  // Two unnamed leaves of different kinds are dropped together, so neither holds up the comparison
  // of the named nodes.
  EXPECT_EQ(norvel_core::match_pattern_node(pattern, close, comma, view, Strictness::Relaxed), MatchStep::SkipBoth);
  // With a named goal it is the unnamed comma that gives way, and the goal remains to be matched
  // against a later node.
  EXPECT_EQ(norvel_core::match_pattern_node(pattern, args[1], comma, view, Strictness::Ast), MatchStep::SkipCandidate);
}

}  // namespace

// The storage of captures: interned names, runs of sibling positions, and the by-name
// operations that read through them.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvel-core/meta_var_env.hpp"
#include "norvel-core/var_names.hpp"
#include "pattern_fixture.hpp"

namespace {

using norvel_core::MetaVarEnv;
using norvel_core::Node;
using norvel_core::NodeRun;
using norvel_core::VarId;
using norvel_language::SupportLang;
using pattern_fixture::find_kind;
using pattern_fixture::parse;

// Copies the text of each node in run order, so that runs can be compared with plain string
// literals.
std::vector<std::string> texts(const NodeRun& run) {
  std::vector<std::string> out;
  for (const Node& node : run.to_vector()) out.emplace_back(node.text());
  return out;
}

// Interning the same text again must return the same id, and an id must lead back to its text
// however many names are added later.
TEST(VarNames, OneIdPerNameForTheLifeOfTheProcess) {
  const VarId a = norvel_core::intern_var("CAPTURES_TEST_A");
  const VarId b = norvel_core::intern_var("CAPTURES_TEST_B");
  EXPECT_NE(a, b);
  EXPECT_EQ(norvel_core::intern_var("CAPTURES_TEST_A"), a);
  EXPECT_EQ(norvel_core::var_name(a), "CAPTURES_TEST_A");
  EXPECT_EQ(norvel_core::var_name(b), "CAPTURES_TEST_B");
  // more names than one chunk of the table holds keep their texts
  std::vector<VarId> many;
  for (int i = 0; i < 3000; ++i) many.push_back(norvel_core::intern_var(fmt::format("MANY_{}", i)));
  // Steps of 997 sample indices 0, 997, 1994 and 2991, which spreads the checks from the first
  // name to nearly the last.
  for (int i = 0; i < 3000; i += 997) EXPECT_EQ(norvel_core::var_name(many[i]), fmt::format("MANY_{}", i));
}

TEST(NodeRun, RunsOfChildrenReadTheirNodesAndText) {
  // The argument list has seven children, punctuation included: `(`, `1`, `,`, `2`, `,`, `3`, `)`.
  // The positions in the cases count all of them from 0.
  const auto root = parse(SupportLang::JavaScript, "f(1, 2, 3);");
  const Node args = find_kind(root, "arguments");
  // `text` is nullopt for two reasons: an empty run must have no text, while for a non-empty run
  // it means that the text is not checked.
  struct Case {
    NodeRun run;
    std::vector<std::string> nodes;
    std::optional<std::string> text;
  };
  // The numbers after the parent are a start and a count: 1 and 3 take children 1 to 3. The text
  // of such a run is the source it spans, so `1, 2` keeps the space that belongs to no node. A
  // list keeps the order it was given, here `3` before `1`.
  const Case cases[] = {
      {NodeRun::children(args, 1, 3), {"1", ",", "2"}, "1, 2"},
      {NodeRun::children(args, 0, 7), {"(", "1", ",", "2", ",", "3", ")"}, "(1, 2, 3)"},
      {NodeRun::children(args, 5, 0), {}, std::nullopt},
      {NodeRun::one(find_kind(root, "number", 2)), {"3"}, "3"},
      {NodeRun::list({find_kind(root, "number", 2), find_kind(root, "number", 0)}), {"3", "1"}, std::nullopt},
      {NodeRun(), {}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texts(c.run), c.nodes);
    EXPECT_EQ(c.run.size(), c.nodes.size());
    if (c.text) {
      EXPECT_EQ(c.run.text(), c.text);
    } else if (c.nodes.empty()) {
      // Reached only for empty runs; a non-empty run without an expected text passes through
      // unchecked.
      EXPECT_EQ(c.run.text(), std::nullopt);
    }
  }
}

// A variable that is already bound accepts another run only if the named nodes of both agree;
// punctuation does not count.
TEST(NodeRun, RebindingComparesRunsOnTheirNamedNodes) {
  const auto root = parse(SupportLang::JavaScript, "f(1, 2); g(1, 2,); h(1, 3);");
  const Node f = find_kind(root, "arguments", 0);
  const Node g = find_kind(root, "arguments", 1);
  const Node h = find_kind(root, "arguments", 2);
  const VarId args = norvel_core::intern_var("ARGS");
  MetaVarEnv env;
  ASSERT_TRUE(norvel_core::env_bind_multi(env, args, NodeRun::children(f, 1, 3)));
  // This pointer is kept across the next binding on purpose, to check that the list behind it is
  // updated.
  const std::vector<Node>* listed = env.multi("ARGS");
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->size(), 3u);
  // the trailing comma is not named, so the longer run is equal and replaces the first
  EXPECT_TRUE(norvel_core::env_bind_multi(env, args, NodeRun::children(g, 1, 4)));
  EXPECT_EQ(listed->size(), 4u);  // a list handed out follows the rebinding
  // The named nodes are `1` and `3` against the bound `1` and `2`, so the binding is refused.
  EXPECT_FALSE(norvel_core::env_bind_multi(env, args, NodeRun::children(h, 1, 3)));
  // A run that matches only the beginning is refused too: `1` alone lacks the second named node.
  EXPECT_FALSE(norvel_core::env_bind_multi(env, args, NodeRun::children(g, 1, 1)));
  // The two refused bindings left the accepted run of four nodes in place.
  EXPECT_EQ(env.multi_run("ARGS")->size(), 4u);
}

// Binds one variable by id and the others by name, then reads them back in both ways.
TEST(MetaVarEnv, NamesAndIdsReachTheSameBindings) {
  const auto root = parse(SupportLang::JavaScript, "a; b;");
  MetaVarEnv env;
  const VarId a = norvel_core::intern_var("A");
  ASSERT_TRUE(norvel_core::env_bind_single(env, a, find_kind(root, "identifier", 0)));
  ASSERT_TRUE(norvel_core::env_bind_multi(env, "M", {find_kind(root, "identifier", 1)}));
  norvel_core::env_insert_transformed(env, {norvel_core::MetaVariable::Capture{"A", true}}, "T", "text");
  EXPECT_EQ(env.single("A"), env.single(a));
  EXPECT_EQ(env.id_of("A"), a);
  EXPECT_EQ(env.id_of("M"), norvel_core::intern_var("M"));
  EXPECT_EQ(env.id_of("T"), norvel_core::intern_var("T"));
  // A name that was not bound in this environment has no id to offer.
  EXPECT_EQ(env.id_of("NOT_BOUND_HERE"), std::nullopt);
  EXPECT_EQ(env.transformed(norvel_core::intern_var("T")), "text");
  std::vector<std::string> names;
  for (const auto& [name, node] : env.singles()) names.emplace_back(name);
  for (const auto& [name, run] : env.multis()) names.emplace_back(name);
  for (const auto& [name, text] : env.transformed_vars()) names.emplace_back(name);
  // The three kinds are listed separately, so each name must turn up once, under its own kind.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "M", "T"}));
  // a copy has the bindings but hands out lists of its own
  const std::vector<Node>* original = env.multi("M");
  const MetaVarEnv copy = env;
  // Different addresses show that the copy does not share its list with `env`.
  EXPECT_NE(copy.multi("M"), original);
  EXPECT_EQ(copy.multi("M")->size(), 1u);
}

// Ten single and ten multi bindings are made, then copied and moved, and each must still reach its
// own node.
TEST(MetaVarEnv, ManyBindingsOutgrowTheInlineRoom) {
  const auto root = parse(SupportLang::JavaScript, "a; b; c; d; e; f; g; h; i; j;");
  MetaVarEnv env;
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(norvel_core::env_bind_single(env, fmt::format("V{}", i), find_kind(root, "identifier", i)));
    ASSERT_TRUE(norvel_core::env_bind_multi(env, fmt::format("L{}", i), {find_kind(root, "identifier", i)}));
  }
  MetaVarEnv copy(env);
  // Only `moved` is read from here on, so the bindings must have survived the copy and then the
  // move.
  const MetaVarEnv moved(std::move(copy));
  for (int i = 0; i < 10; ++i) {
    // Identifier `i` was bound to `V{i}` and `L{i}`, so a binding that ended up under another name
    // would show a different letter.
    EXPECT_EQ(moved.single(fmt::format("V{}", i))->text(), find_kind(root, "identifier", i).text());
    EXPECT_EQ(moved.multi(fmt::format("L{}", i))->front().text(), find_kind(root, "identifier", i).text());
  }
  EXPECT_EQ(moved.singles().size(), 10u);
}

}  // namespace

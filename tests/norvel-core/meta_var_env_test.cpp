// The meta-variable environment: node equality, binding captures, transformed texts, merging and copy-on-write views.
#include "norvel-core/meta_var_env.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvel-core/node_equal.hpp"
#include "pattern_fixture.hpp"

namespace {

using norvel_core::EnvView;
using norvel_core::MetaVarEnv;
using norvel_core::MetaVariable;
using norvel_core::Node;
using norvel_language::SupportLang;
using pattern_fixture::find_kind;
using pattern_fixture::parse;

// The flag marks a capture that takes named nodes, the form written `$A` in a pattern, as opposed
// to `$$A`.
MetaVariable capture(std::string name) { return {MetaVariable::Capture{std::move(name), true}}; }
// The form written `$$$A` in a pattern, bound to a list of nodes instead of one.
MetaVariable multi(std::string name) { return {MetaVariable::MultiCapture{std::move(name)}}; }

// Two nodes are compared child by child when both have named children; otherwise their source
// texts decide. So `x` equals the `x` inside `(x)`, but not `(x)` itself, because the leaf forces
// a comparison of the texts "x" and "(x)".
TEST(NodeEqual, ComparesStructureWhereBothHaveNamedChildrenElseText) {
  const auto root = parse(SupportLang::JavaScript, "x; (x); 'a'; 'a'; f(a.b, [1]); f(a.b, [1]); f(a.b, [2]); g(1); y;");
  const Node x = find_kind(root, "identifier", 0);
  const Node parenthesized = find_kind(root, "parenthesized_expression");
  const Node inner_x = find_kind(root, "identifier", 1);
  EXPECT_TRUE(norvel_core::node_equal(x, x));
  EXPECT_FALSE(norvel_core::node_equal(x, parenthesized));
  EXPECT_TRUE(norvel_core::node_equal(x, inner_x));
  EXPECT_TRUE(norvel_core::node_equal(find_kind(root, "string", 0), find_kind(root, "string", 1)));
  const Node call1 = find_kind(root, "call_expression", 0);
  const Node call2 = find_kind(root, "call_expression", 1);
  const Node call3 = find_kind(root, "call_expression", 2);
  EXPECT_TRUE(norvel_core::node_equal(call1, call2));
  // The calls differ just in the number inside the array, so the comparison has to descend to the
  // innermost leaves to tell them apart.
  EXPECT_FALSE(norvel_core::node_equal(call1, call3));
  EXPECT_FALSE(norvel_core::node_equal(call1, find_kind(root, "call_expression", 3)));
  // a leaf and a node without named children compare by text whatever their kinds
  const auto other = parse(SupportLang::JavaScript, "let y = 1; y;");
  // Identifier 9 is the last `y`: the ones before it are x, x, then f and a for each of the three
  // calls, then g. The property `b` has a kind of its own and is not counted. The nodes compared
  // come from two different trees.
  EXPECT_TRUE(norvel_core::node_equal(find_kind(root, "identifier", 9), find_kind(other, "identifier", 0)));
}

TEST(EnvBind, SingleCapturesBindOrCompare) {
  const auto root = parse(SupportLang::JavaScript, "a; a; b;");
  MetaVarEnv env;
  const Node first = find_kind(root, "identifier", 0);
  const Node second = find_kind(root, "identifier", 1);
  EXPECT_TRUE(norvel_core::env_bind_single(env, "A", first));
  // A is already bound to the text "a", so `b` is refused and the earlier binding stays.
  EXPECT_FALSE(norvel_core::env_bind_single(env, "A", find_kind(root, "identifier", 2)));
  EXPECT_EQ(env.single("A"), first);
  EXPECT_TRUE(norvel_core::env_bind_single(env, "A", second));
  // An equal node is accepted and takes the place of the first one, which the start position
  // shows.
  EXPECT_EQ(env.single("A")->start_byte(), second.start_byte());
}

TEST(EnvBind, MultiCapturesCompareNamedNodesOnly) {
  const auto root = parse(SupportLang::JavaScript, "f(1, 2); g(1, 2,); h(1); k(1, 3);");
  // Collects what `$$$A` would capture from the nth argument list: the parentheses are left out,
  // the commas stay in.
  const auto args = [&](int nth) {
    std::vector<Node> nodes;
    for (Node child : norvel_core::node_children(find_kind(root, "arguments", nth))) {
      if (child.text() != "(" && child.text() != ")") nodes.push_back(child);
    }
    return nodes;
  };
  MetaVarEnv env;
  EXPECT_TRUE(norvel_core::env_bind_multi(env, "A", args(0)));
  // The lists have three and four nodes, but the named ones are 1 and 2 in both, so they count as
  // equal.
  EXPECT_TRUE(norvel_core::env_bind_multi(env, "A", args(1)));
  EXPECT_EQ(env.multi("A")->size(), 4u);  // the later list, trailing comma included
  // Refused for having one named node against two; the next list has two, but 3 differs from 2.
  // Neither replaces the stored list.
  EXPECT_FALSE(norvel_core::env_bind_multi(env, "A", args(2)));
  EXPECT_FALSE(norvel_core::env_bind_multi(env, "A", args(3)));
  EXPECT_EQ(env.multi("A")->size(), 4u);
  EXPECT_EQ(norvel_core::env_get_multi(env, "A").size(), 4u);
  // An unbound name reads as an empty list here, whereas `multi` returns a null pointer for a name
  // it does not hold.
  EXPECT_TRUE(norvel_core::env_get_multi(env, "B").empty());
}

// The captured assignment stands on a line indented by four spaces, and that much is taken off the
// lines after the first. Five spaces become one, four become none, and a line with just two keeps
// them, as "  third" shows. Text of a single line is stored as it is, and so is text whose source
// variable is unbound or has no name, since there is no source line to measure.
TEST(EnvInsertTransformed, DeIndentsMultiLineTextByTheSourceLine) {
  const auto root = parse(SupportLang::Python, "if x:\n    value = f(\n      1)\n");
  MetaVarEnv env;
  ASSERT_TRUE(norvel_core::env_bind_single(env, "A", find_kind(root, "assignment")));
  ASSERT_TRUE(norvel_core::env_bind_multi(env, "M", {find_kind(root, "assignment")}));
  struct Case {
    MetaVariable source;
    std::string text;
    std::string stored;
  };
  const Case cases[] = {
      {capture("A"), "first\n    second\n  third", "first\nsecond\n  third"},
      {multi("M"), "a\n     b", "a\n b"},
      {capture("A"), "    one line", "    one line"},
      {capture("UNBOUND"), "a\n    b", "a\n    b"},
      {multi("NONE"), "a\n    b", "a\n    b"},
      {{MetaVariable::Multiple{}}, "a\n    b", "a\n    b"},
  };
  for (const Case& c : cases) {
    // The rows share the name T, so each insertion has to replace the text stored by the row
    // before.
    norvel_core::env_insert_transformed(env, c.source, "T", c.text);
    EXPECT_EQ(env.transformed("T"), c.stored) << c.text;
  }
}

TEST(EnvVarText, ReadsCapturesAndFallsBackToTransformedTexts) {
  const auto root = parse(SupportLang::JavaScript, "f(1, 2);");
  MetaVarEnv env;
  // The comma between the numbers is part of the list, as in a real multi capture.
  const std::vector<Node> args = {find_kind(root, "number", 0), *find_kind(root, "number", 0).next_sibling(),
                                  find_kind(root, "number", 1)};
  ASSERT_TRUE(norvel_core::env_bind_multi(env, "ARGS", args));
  ASSERT_TRUE(norvel_core::env_bind_multi(env, "EMPTY", {}));
  ASSERT_TRUE(norvel_core::env_bind_single(env, "A", find_kind(root, "identifier")));
  norvel_core::env_insert_transformed(env, capture("A"), "T", "computed");
  // Stored under a name that also has a captured node; the captured node wins when A is read
  // below.
  norvel_core::env_insert_transformed(env, capture("A"), "A", "shadowed");
  // The space after the comma belongs to no node, so the text comes from the source between the
  // first and the last node, not from joining the nodes' texts.
  EXPECT_EQ(norvel_core::env_var_text(env, multi("ARGS")), "1, 2");
  // A bound but empty list reads like an unbound name, not as an empty string.
  EXPECT_EQ(norvel_core::env_var_text(env, multi("EMPTY")), std::nullopt);
  EXPECT_EQ(norvel_core::env_var_text(env, multi("NONE")), std::nullopt);
  EXPECT_EQ(norvel_core::env_var_text(env, capture("A")), "f");
  EXPECT_EQ(norvel_core::env_var_text(env, capture("T")), "computed");
  EXPECT_EQ(norvel_core::env_var_text(env, capture("NONE")), std::nullopt);
  EXPECT_EQ(norvel_core::env_var_text(env, {MetaVariable::Multiple{}}), std::nullopt);
  EXPECT_EQ(norvel_core::env_var_text(env, {MetaVariable::Dropped{true}}), std::nullopt);
}

TEST(MergeEnvCaptures, CopiesNamedCapturesWithBindOrCompare) {
  const auto root = parse(SupportLang::JavaScript, "a; a; b; c;");
  MetaVarEnv source;
  ASSERT_TRUE(norvel_core::env_bind_single(source, "A", find_kind(root, "identifier", 1)));
  ASSERT_TRUE(norvel_core::env_bind_multi(source, "M", {find_kind(root, "identifier", 3)}));
  ASSERT_TRUE(norvel_core::env_bind_multi(source, "EMPTY", {}));
  norvel_core::env_insert_transformed(source, capture("A"), "T", "text");

  MetaVarEnv target;
  ASSERT_TRUE(norvel_core::env_bind_single(target, "A", find_kind(root, "identifier", 0)));
  // One name for each situation: bound on both sides, a list, an empty list, a transformed text
  // and a name the source does not hold. The last one is passed over without failing the merge.
  const std::vector<std::string> names = {"A", "M", "EMPTY", "T", "MISSING"};
  EXPECT_TRUE(norvel_core::merge_env_captures(source, target, names));
  // Both environments hold an `a`, so the merge accepts it and the source's node replaces the
  // target's.
  EXPECT_EQ(target.single("A")->start_byte(), find_kind(root, "identifier", 1).start_byte());
  EXPECT_EQ(target.multi("M")->size(), 1u);
  // An empty list is not carried over, so the name stays unbound in the target.
  EXPECT_EQ(target.multi("EMPTY"), nullptr);
  EXPECT_EQ(target.transformed("T"), "text");

  MetaVarEnv conflicting;
  ASSERT_TRUE(norvel_core::env_bind_single(conflicting, "A", find_kind(root, "identifier", 2)));
  EXPECT_FALSE(norvel_core::merge_env_captures(source, conflicting, names));
  // The `a` from the source contradicts the `b` bound here, so the merge reports failure and the
  // old binding survives.
  EXPECT_EQ(conflicting.single("A"), find_kind(root, "identifier", 2));
}

TEST(EnvView, CopiesOnFirstWriteAndCommitsOnlyWhatWasWritten) {
  const auto root = parse(SupportLang::JavaScript, "a; b;");
  MetaVarEnv base;
  ASSERT_TRUE(norvel_core::env_bind_single(base, "A", find_kind(root, "identifier", 0)));
  EnvView outer(base);
  {
    EnvView reader = outer.borrow();
    EXPECT_EQ(&reader.get(), &base);
    outer.commit(std::move(reader));
    // The reader wrote nothing, so there was no copy to hand over and the outer view goes on
    // borrowing `base`.
    EXPECT_FALSE(outer.is_owned());
  }
  EnvView writer = outer.borrow();
  EXPECT_TRUE(norvel_core::env_bind_single(writer.to_mut(), "B", find_kind(root, "identifier", 1)));
  EXPECT_TRUE(writer.is_owned());
  // The first call of `to_mut` gave the writer its own copy, so B is not visible in `base`.
  EXPECT_EQ(base.single("B"), std::nullopt);
  outer.commit(std::move(writer));
  EXPECT_TRUE(outer.is_owned());
  EXPECT_TRUE(outer.get().single("B").has_value());
  // The view is given up here: its environment is moved out, holding A from `base` and the
  // committed B.
  const MetaVarEnv result = std::move(outer).into_owned();
  EXPECT_EQ(result.singles().size(), 2u);
  EXPECT_EQ(base.singles().size(), 1u);
}

}  // namespace

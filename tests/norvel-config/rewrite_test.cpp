// The rewrite transformation: rewriters applied to the captured syntax, with and without
// joinBy, nested rewriters, overlapping edits, edits clipped to the source, and rewriters that
// start from the captures of the rule that uses them.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "norvel-config/rewriter.hpp"
#include "norvel-config/rule_core.hpp"
#include "norvel-core/node_iteration.hpp"
#include "norvel-core/template.hpp"
#include "support/small_stack.hpp"
#include "test_support.hpp"

namespace {

using norvel_config::DeserializeEnv;
using norvel_config::testing::core_from_yaml;
using norvel_language::SupportLang;

constexpr SupportLang kJs = SupportLang::JavaScript;

class Rewrite : public ::testing::Test {
 protected:
  // A rewriter of the document: its core and one fixer.
  void add_rewriter(const std::string& id, const std::string& core_yaml, const norvel_config::SerializableFixer& fix) {
    const auto serializable = core_from_yaml(core_yaml);
    auto core = norvel_config::build_rule_core(serializable, env_);
    ASSERT_TRUE(core) << core_yaml << ": " << core.error().display();
    const auto* transform = serializable.transform ? &*serializable.transform : nullptr;
    auto fixers = norvel_config::build_fixers(fix, env_, transform);
    ASSERT_TRUE(fixers);
    norvel_config::register_rewriter(env_.registration, id, {std::move(*core), std::move(*fixers)});
  }

  // The value of T at the first match of the document's rule in `source`.
  std::string value_of_t(const std::string& rule_yaml, const std::string& source) {
    auto core = norvel_config::build_rule_core(core_from_yaml(rule_yaml), env_);
    if (!core) return "build: " + core.error().display();
    const auto root = norvel_config::testing::parse_source(source, kJs);
    for (const norvel_core::Node node : norvel_core::pre_order(root.root())) {
      if (auto match = norvel_config::match_rule_core(*core, node)) {
        return std::string(match->env.transformed("T").value_or("<unbound>"));
      }
    }
    return "<no match>";
  }

  DeserializeEnv env_{kJs};
};

std::string args_rule(const std::string& more_arguments) {
  return "rule: {pattern: 'f($$$ARGS)'}\ntransform: {T: \"rewrite($$$ARGS, rewriters=[wrap]" + more_arguments + ")\"}";
}

TEST_F(Rewrite, EachArgumentWithAndWithoutJoinBy) {
  add_rewriter("wrap", "rule: {pattern: $X, kind: identifier}", std::string("<$X>"));
  EXPECT_EQ(value_of_t(args_rule(", joinBy=', '"), "f(a,b ,  c)"), "<a>, <b>, <c>");
  EXPECT_EQ(value_of_t(args_rule(""), "f(a,b ,  c)"), "<a>,<b> ,  <c>");
  // nothing to rewrite: the empty text with joinBy, the source unchanged without
  EXPECT_EQ(value_of_t(args_rule(", joinBy=', '"), "f(1, 2)"), "");
  EXPECT_EQ(value_of_t(args_rule(""), "f(1,  2)"), "1,  2");
}

TEST_F(Rewrite, OnlyTheOuterOfOverlappingEditsIsApplied) {
  add_rewriter("calls", "rule: {any: [{kind: call_expression}, {kind: identifier}]}", std::string("X"));
  EXPECT_EQ(value_of_t("rule: {pattern: 'f($A)'}\ntransform: {T: 'rewrite($A, rewriters=[calls])'}", "f(g(h(1)) + y)"),
            "X + X");
}

TEST_F(Rewrite, RewritersNestAndStartFromTheCallersCaptures) {
  add_rewriter("number", "rule: {kind: number}", std::string("N"));
  add_rewriter("outer", "rule: {pattern: 'g($Y)'}\ntransform: {Z: 'rewrite($Y, rewriters=[number])'}",
               std::string("G[$Z]"));
  EXPECT_EQ(value_of_t("rule: {pattern: 'f($A)'}\ntransform: {T: 'rewrite($A, rewriters=[outer, number])'}",
                       "f([g(1 + 2), 3])"),
            "[G[N + N], N]");
  // a rewriter's $A must equal the $A of the rule that uses it
  add_rewriter("same", "rule: {pattern: $A}", std::string("SAME"));
  EXPECT_EQ(value_of_t("rule: {pattern: 'f($A, $B)'}\ntransform: {T: 'rewrite($B, rewriters=[same])'}",
                       "f(x, [x, y, x])"),
            "[SAME, y, SAME]");
}

TEST_F(Rewrite, SourcesWithoutNodesGiveTheEmptyText) {
  add_rewriter("any", "rule: {kind: identifier}", std::string("I"));
  EXPECT_EQ(value_of_t(
                "rule: {any: [{pattern: 'f($A)'}, {pattern: 'g($B)'}]}\ntransform: {T: 'rewrite($A, rewriters=[any])'}",
                "g(x)"),
            "");
  EXPECT_EQ(value_of_t("rule: {pattern: 'f($A)'}\ntransform:\n  U: 'substring($A, startChar=1)'\n"
                       "  T: 'rewrite($U, rewriters=[any])'",
                       "f(xy)"),
            "");
  // a rewriter name nobody registered is passed over
  EXPECT_EQ(value_of_t("rule: {pattern: 'f($A)'}\ntransform: {T: 'rewrite($A, rewriters=[nobody, any])'}", "f(x)"),
            "I");
}

TEST_F(Rewrite, EditsAreClippedToTheSourceText) {
  norvel_config::SerializableFixConfig widened{"Z", std::nullopt, std::nullopt, std::nullopt};
  auto comma = norvel_config::read_relation(norvel_config::testing::yaml_value("{regex: ','}"));
  ASSERT_TRUE(comma);
  widened.expand_end = std::move(*comma);
  add_rewriter("widen", "rule: {kind: identifier}", widened);
  // the rewriter's range takes the comma after `a`, which lies outside the source `a`
  EXPECT_EQ(value_of_t("rule: {pattern: 'f($A, $B)'}\ntransform: {T: 'rewrite($A, rewriters=[widen])'}", "f(a, b)"),
            "Z");
}

// Rewriters may use themselves: nested structures rewrite to any depth up to the bound, and a
// rewriter that matches its own source again ends instead of recursing without end.
TEST_F(Rewrite, RecursiveRewritersAreBoundedOnASmallStack) {
  add_rewriter("num", "rule: {kind: number}", std::string("N"));
  add_rewriter(
      "arr",
      "rule: {kind: array, pattern: '[$$$E]'}\ntransform: {Y: \"rewrite($$$E, rewriters=[arr, num], joinBy=', ')\"}",
      std::string("A($Y)"));
  add_rewriter("self", "rule: {pattern: $X}\ntransform: {Y: 'rewrite($X, rewriters=[self])'}", std::string("($Y)"));
  const std::string arrays = "rule: {pattern: 'f($A)'}\ntransform: {T: 'rewrite($A, rewriters=[arr])'}";
  zarvek_test::run_with_small_stack(zarvek_test::kSmallStack, [&] {
    EXPECT_EQ(value_of_t(arrays, "f([1, [2, [3]]])"), "A(N, A(N, A(N)))");
    // past the depth bound the innermost rewrite yields nothing
    const std::size_t depth = norvel_config::RewriteBudget::kMaxDepth;
    const std::string nested = "f(" + std::string(200, '[') + "1" + std::string(200, ']') + ")";
    std::string expected;
    for (std::size_t i = 0; i < depth; ++i) expected += "A(";
    EXPECT_EQ(value_of_t(arrays, nested), expected + std::string(depth, ')'));
    const std::string endless =
        value_of_t("rule: {pattern: 'f($A)'}\ntransform: {T: 'rewrite($A, rewriters=[self])'}", "f(g(1, [2, 3]))");
    EXPECT_TRUE(endless.starts_with("((((")) << endless;
  });
}

}  // namespace

// Parameterized utility calls: every build error of the call form, and matching through a
// test-only registration (the product's maps are empty), with the captures that reach the
// caller and those that do not.
#include "norvel-config/parameterized_util.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "norvel-config/match_rule.hpp"
#include "norvel-core/node_iteration.hpp"
#include "norvel-core/source.hpp"
#include "support/small_stack.hpp"
#include "test_support.hpp"

namespace {

using norvel_config::DeserializeEnv;
using norvel_config::GlobalParamUtils;
using norvel_config::ParameterizedUtil;
using norvel_config::testing::core_from_yaml;
using norvel_language::SupportLang;

constexpr SupportLang kJs = SupportLang::JavaScript;

// Declares a parameterized utility in `utils`: its body is built knowing its parameters.
void declare(GlobalParamUtils& utils, const std::string& name, std::vector<std::string> params,
             const std::string& body) {
  norvel_config::UtilParams declared(params.begin(), params.end());
  const DeserializeEnv env{kJs, norvel_config::new_rule_registration(nullptr, nullptr, std::move(declared))};
  auto core = norvel_config::build_rule_core(core_from_yaml(body), env);
  ASSERT_TRUE(core) << body << ": " << core.error().display();
  utils.emplace(name,
                std::make_shared<const ParameterizedUtil>(ParameterizedUtil{std::move(*core), std::move(params)}));
}

class UtilityCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    // calls `arg` on some node below a call of f
    declare(*params_, "inside_f", {"arg"}, "rule: {pattern: 'f($X)', has: {stopBy: end, matches: arg}}");
    declare(*params_, "two", {"first", "second"}, "rule: {all: [{matches: first}, {matches: second}]}");
  }

  DeserializeEnv env() const { return {kJs, norvel_config::new_rule_registration(nullptr, params_)}; }

  std::string outcome(const std::string& yaml) const {
    auto core = norvel_config::build_rule_core(core_from_yaml(yaml), env());
    if (core) return "ok";
    return fmt::format("{}", fmt::join(platform::chain(core.error()).messages(), " / "));
  }

  std::shared_ptr<GlobalParamUtils> params_ = std::make_shared<GlobalParamUtils>();
};

TEST_F(UtilityCalls, BuildErrors) {
  const std::string rule = "`rule` is not configured correctly. / ";
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"rule: {matches: {inside_f: {arg: {kind: identifier}}}}", "ok"},
      {"rule: {matches: {}}", rule + "Rule contains invalid utils. / Utility call must contain at least one callee."},
      {"utils: {local: {kind: identifier}}\nrule: {matches: {local: {}}}",
       rule + "Rule contains invalid utils. / Utility `local` does not accept arguments."},
      {"rule: {matches: {nowhere: {arg: {kind: identifier}}}}",
       rule + "Rule contains invalid matches reference. / Rule `nowhere` is not defined."},
      {"rule: {matches: {inside_f: {arg: {kind: identifier}, other: {kind: identifier}}}}",
       rule + "Rule contains invalid utils. / Parameterized utility `inside_f` does not declare argument `other`."},
      {"rule: {matches: {two: {first: {kind: identifier}}}}",
       rule + "Rule contains invalid utils. / Parameterized utility `two` is missing argument `second`."},
      // undeclared arguments are reported before missing ones
      {"rule: {matches: {two: {third: {kind: identifier}}}}",
       rule + "Rule contains invalid utils. / Parameterized utility `two` does not declare argument `third`."},
      {"rule: {matches: {inside_f: {arg: {matches: {inside_f: {arg: {kind: identifier}}}}}}}",
       rule +
           "Rule contains invalid matches reference. / Rule `inside_f` has a cyclic dependency in its `matches` sub-rule."},
      {"rule: {matches: {inside_f: {arg: {kind: nope}}}}",
       rule + "Rule contains invalid kind matcher. / Invalid Kind / Kind `nope` is invalid."},
      {"rule: {matches: inside_f}",
       rule +
           "Rule contains invalid utils. / Utility `inside_f` requires arguments and cannot be used as `matches: inside_f`."},
  };
  for (const auto& [yaml, expected] : rows) EXPECT_EQ(outcome(yaml), expected) << yaml;
}

TEST_F(UtilityCalls, ParametersCannotBeCalledAndCallsOfSeveralCalleesAreConjunctions) {
  const DeserializeEnv body{kJs,
                            norvel_config::new_rule_registration(nullptr, params_, norvel_config::UtilParams{"p"})};
  auto called = norvel_config::build_rule_core(core_from_yaml("rule: {matches: {p: {}}}"), body);
  ASSERT_FALSE(called);
  EXPECT_EQ(
      fmt::format("{}", fmt::join(platform::chain(called.error()).messages(), " / ")),
      "`rule` is not configured correctly. / Rule contains invalid utils. / Utility parameter `p` cannot be called "
      "with arguments.");
  auto both = norvel_config::build_rule_core(
      core_from_yaml("rule: {matches: {inside_f: {arg: {kind: identifier}}, two: {first: {kind: identifier}, second: "
                     "{regex: a}}}}"),
      env());
  ASSERT_TRUE(both);
  const auto* all = std::get_if<norvel_config::NorvelRule::All>(&both->rule.value);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->rules.size(), 2u);
}

// The captures of the first match in `source`, written "NAME=text" in name order, or "-".
std::string first_match_captures(const norvel_config::RuleCore& core, const std::string& source) {
  const auto root = norvel_config::testing::parse_source(source, kJs);
  for (const norvel_core::Node node : norvel_core::pre_order(root.root())) {
    if (auto match = norvel_config::match_rule_core(core, node)) {
      std::map<std::string, std::string> captures;
      for (const auto& [name, captured] : match->env.singles())
        captures[std::string(name)] = std::string(captured.text());
      std::string out = std::string(match->node.text()) + ":";
      for (const auto& [name, text] : captures) out += " " + name + "=" + text;
      return out;
    }
  }
  return "-";
}

TEST_F(UtilityCalls, ArgumentCapturesReachTheCallerTheCalleesDoNot) {
  auto core = norvel_config::build_rule_core(
      core_from_yaml("rule: {kind: expression_statement, has: {matches: {inside_f: {arg: {pattern: '$A.$B'}}}}}"),
      env());
  ASSERT_TRUE(core) << core.error().display();
  EXPECT_EQ(first_match_captures(*core, "g(a.b); f(c.d);"), "f(c.d);: A=c B=d");
  EXPECT_EQ(first_match_captures(*core, "f(1);"), "-");
  // an argument that conflicts with a capture the caller already has gives no match
  auto conflicting = norvel_config::build_rule_core(
      core_from_yaml(
          "rule: {pattern: 'h($A, $Z)', has: {stopBy: end, matches: {inside_f: {arg: {pattern: '$A.$B'}}}}}"),
      env());
  ASSERT_TRUE(conflicting) << conflicting.error().display();
  EXPECT_EQ(first_match_captures(*conflicting, "h(c, f(c.d));"), "h(c, f(c.d)): A=c B=d Z=f(c.d)");
  EXPECT_EQ(first_match_captures(*conflicting, "h(x, f(c.d));"), "-");
}

TEST_F(UtilityCalls, AParameterOutsideAnyCallNeverMatches) {
  const DeserializeEnv body{kJs,
                            norvel_config::new_rule_registration(nullptr, nullptr, norvel_config::UtilParams{"p"})};
  auto core = norvel_config::build_rule_core(core_from_yaml("rule: {matches: p}"), body);
  ASSERT_TRUE(core);
  EXPECT_EQ(first_match_captures(*core, "a; b;"), "-");
}

// A local utility that reaches itself and calls a parameterized utility matches by recursion
// (what it matches depends on the arguments of the calls in progress, so nothing is remembered):
// up to the bound it gives every match; past it only the match at that node stops, on the stack
// of a scanning worker (under the sanitizers too), and the shallow code after it still matches.
TEST_F(UtilityCalls, ASelfReachingUtilityThatCallsOneStopsOnlyWhereItNestsPastTheBound) {
  declare(*params_, "through", {"arg"}, "rule: {matches: arg}");
  auto core = norvel_config::build_rule_core(
      core_from_yaml("utils: {a: {any: [{kind: program}, {inside: {matches: {through: {arg: {matches: a}}}}}]}}\n"
                     "rule: {kind: number, matches: a}"),
      env());
  ASSERT_TRUE(core) << core.error().display();
  const auto nested = [](int depth, const std::string& leaf) {
    return std::string(static_cast<std::size_t>(depth), '[') + leaf + std::string(static_cast<std::size_t>(depth), ']');
  };
  // the texts of the matches, and where and why matches stopped
  const auto outcome = [&](const std::string& source) {
    const auto root = norvel_config::testing::parse_source(source, kJs);
    norvel_config::TreeLinks links;
    links.use_tree(root.root());
    std::string out;
    for (std::uint32_t i = 0; i < links.size(); ++i) {
      if (auto match = norvel_config::match_rule_core(*core, links.site(i), links)) {
        out += std::string(match->node.text()) + " ";
      }
      if (const auto stop = norvel_config::take_match_stop(links)) {
        out += fmt::format("stopped{}@{} ", *stop == norvel_config::MatchStop::TooDeep ? "(too deep)" : "(cycle)",
                           norvel_core::node_byte_range(links.site(i).node).first);
      }
    }
    return out;
  };
  // a scanning worker's stack
  zarvek_test::run_with_small_stack(8 * zarvek_test::kSmallStack, [&] {
    EXPECT_EQ(outcome(nested(40, "1") + "; [2];"), "1 2 ");
    EXPECT_EQ(outcome(nested(2000, "1") + "; [2];"), "stopped(too deep)@2000 2 ");
  });
}

}  // namespace

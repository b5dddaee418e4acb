// Rule cores: every build error with its cause chain, utilities and their cycles, constraints
// and transformations at match time, and hostile shapes (deep documents, long utility chains)
// built or refused on a small stack.
#include "norvel-config/rule_core.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvel-config/match_rule.hpp"
#include "norvel-config/registration.hpp"
#include "norvel-core/node_iteration.hpp"
#include "norvel-core/template.hpp"
#include "support/small_stack.hpp"
#include "test_support.hpp"

namespace {

using norvel_config::DeserializeEnv;
using norvel_config::RuleCore;
using norvel_config::testing::core_from_yaml;
using norvel_config::testing::parse_source;
using norvel_language::SupportLang;

constexpr SupportLang kJs = SupportLang::JavaScript;

std::expected<RuleCore, norvel_config::RuleCoreError> build(const std::string& yaml,
                                                            const DeserializeEnv& env = {kJs}) {
  return norvel_config::build_rule_core(core_from_yaml(yaml), env);
}

// "ok", or the error's cause chain joined by " / ".
std::string outcome(const std::string& yaml) {
  auto core = build(yaml);
  if (core) return "ok";
  return fmt::format("{}", fmt::join(platform::chain(core.error()).messages(), " / "));
}

struct BuildRow {
  std::string yaml;
  std::string expected;
};

const std::string kUtils = "`utils` is not configured correctly. / ";
const std::string kRule = "`rule` is not configured correctly. / ";
const std::string kReference = "Rule contains invalid matches reference. / ";
std::string cyclic(const std::string& name) {
  return kUtils + kReference + fmt::format("Rule `{}` has a cyclic dependency in its `matches` sub-rule.", name);
}

TEST(RuleCore, BuildErrorsAndTheirChains) {
  const BuildRow rows[] = {
      {"rule: {kind: identifier}", "ok"},
      {"rule: {regex: x}", "ok"},  // no candidate kinds: the document decides
      // utility ids
      {"utils: {'a,b': {kind: identifier}}\nrule: {kind: identifier}",
       kUtils + "Rule contains invalid utils. / Utility id `a,b` contains reserved characters."},
      {"utils: {'': {kind: identifier}}\nrule: {kind: identifier}",
       kUtils + "Rule contains invalid utils. / Utility id `` contains reserved characters."},
      {"utils: {'f(x)': {kind: identifier}}\nrule: {kind: nope}",  // before the rule is compiled
       kUtils + "Rule contains invalid utils. / Utility id `f(x)` contains reserved characters."},
      {"utils: {'a=b': {kind: identifier}}\nrule: {kind: identifier}",
       kUtils + "Rule contains invalid utils. / Utility id `a=b` contains reserved characters."},
      {"utils: {'has space é': {kind: identifier}}\nrule: {matches: has space é}", "ok"},
      // cycles, direct and through other utilities
      {"utils: {a: {any: [{matches: a}]}}\nrule: {kind: identifier}", cyclic("a")},
      {"utils: {a: {matches: b}, b: {not: {matches: a}}}\nrule: {kind: identifier}", cyclic("a")},
      {"utils: {a: {matches: b}, b: {all: [{matches: c}]}, c: {matches: a}}\nrule: {kind: identifier}", cyclic("a")},
      // and through the `ofRule` of `nthChild`, which counts the node itself among its siblings
      {"utils: {a: {nthChild: {position: 1, ofRule: {matches: a}}}}\nrule: {kind: identifier}", cyclic("a")},
      // a utility may reach itself through a relational rule, which moves to other nodes
      {"utils: {a: {inside: {matches: a}}}\nrule: {kind: identifier}", "ok"},
      {"utils: {a: {has: {matches: b, stopBy: end}}, b: {kind: identifier, follows: {matches: a}}}\nrule: {kind: identifier}",
       "ok"},
      {"utils: {a: {precedes: {kind: identifier, stopBy: {matches: a}}}}\nrule: {kind: identifier}", "ok"},
      {"utils: {a: {nthChild: {position: 1, ofRule: {inside: {matches: a}}}}}\nrule: {kind: identifier}", "ok"},
      {"utils: {a: {inside: {matches: b}}, b: {not: {matches: a}}}\nrule: {kind: identifier}", "ok"},
      // a name that is not a utility plays no part in the order
      {"utils: {a: {matches: nowhere}}\nrule: {matches: a}", "ok"},
      // references of the rule and the constraints
      {"rule: {matches: nope}", kRule + kReference + "Rule `nope` is not defined."},
      {"rule: {pattern: $A}\nconstraints: {A: {matches: nope}}", kRule + kReference + "Rule `nope` is not defined."},
      {"rule: {inside: {any: [{kind: identifier}, {matches: nope}]}}",
       kRule + kReference + "Rule `nope` is not defined."},
      {"rule: {matches: {nope: {}}}", kRule + kReference + "Rule `nope` is not defined."},
      {"rule: {matches: {}}", kRule + "Rule contains invalid utils. / Utility call must contain at least one callee."},
      {"utils: {u: {kind: identifier}}\nrule: {matches: {u: {}}}",
       kRule + "Rule contains invalid utils. / Utility `u` does not accept arguments."},
      // order of the steps: utilities, rule, constraints, transformations, variables
      {"utils: {u: {kind: nope}}\nrule: {kind: nope2}",
       kUtils + "Rule contains invalid kind matcher. / Invalid Kind / Kind `nope` is invalid."},
      {"rule: {kind: nope}\nconstraints: {A: {kind: nope2}}",
       kRule + "Rule contains invalid kind matcher. / Invalid Kind / Kind `nope` is invalid."},
      {"rule: {pattern: $A}\nconstraints: {A: {kind: nope2}}",
       "`constraints` is not configured correctly. / Rule contains invalid kind matcher. / Invalid Kind / Kind `nope2` is "
       "invalid."},
      {"rule: {pattern: $A}\nconstraints: {X: {kind: identifier}}", "Undefined meta var `X` used in `constraints`."},
      {"rule: {pattern: $A}\nconstraints: {X: {pattern: $X}}", "ok"},  // defined by a constraint rule
      {"utils: {u: {pattern: $X}}\nrule: {pattern: $A}\nconstraints: {X: {kind: identifier}}", "ok"},  // or a utility
      {"rule: {pattern: $A + $B}\ntransform: {A: 'substring($B, startChar=1)'}",
       "`transform` is not configured correctly. / Transform var `A` has already defined."},
      {"rule: {pattern: $A}\ntransform: {T: 'substring($B, startChar=1)'}",
       "Undefined meta var `B` used in `transform`."},
      {"rule: {pattern: $A}\ntransform: {T: 'substring($U, startChar=1)', U: 'substring($A, startChar=1)'}", "ok"},
      {"rule: {pattern: $A}\ntransform: {T: 'substring($U, startChar=1)', U: 'substring($T, startChar=1)'}",
       "`transform` is not configured correctly. / `T` has a cyclic dependency."},
      {"rule: {pattern: $A}\ntransform: {T: 'substring($A)'}",
       "`transform` is not configured correctly. / Cannot parse transform string. / `substring($A)` has syntax error."},
      {"rule: {pattern: $A}\ntransform: {T: 'substring(A, startChar=1)'}",
       "`transform` is not configured correctly. / source `A` should be $-prefixed."},
  };
  for (const BuildRow& row : rows) EXPECT_EQ(outcome(row.yaml), row.expected) << row.yaml;
}

TEST(RuleCore, CoresOfOneDocumentShareTheirUtilities) {
  const DeserializeEnv env{kJs};
  ASSERT_TRUE(build("utils: {u: {kind: identifier}}\nrule: {kind: identifier}", env));
  // a second core (a rewriter) may use the first one's utility, not declare it again
  EXPECT_TRUE(build("rule: {matches: u}", env));
  auto again = build("utils: {u: {kind: number}}\nrule: {kind: identifier}", env);
  ASSERT_FALSE(again);
  EXPECT_EQ(fmt::format("{}", fmt::join(platform::chain(again.error()).messages(), " / ")),
            kUtils + kReference + "Duplicate rule id `u` is found.");
  // a utility that names one a later core declares is checked as a whole: no cycle across cores
  // on one node, while one through a relational rule is accepted
  const DeserializeEnv other{kJs};
  ASSERT_TRUE(build("utils: {a: {matches: b}}\nrule: {kind: identifier}", other));
  EXPECT_TRUE(build("utils: {c: {has: {matches: a}}}\nrule: {kind: identifier}", other));
  auto closing = build("utils: {b: {not: {matches: a}}}\nrule: {kind: identifier}", other);
  ASSERT_FALSE(closing);
  EXPECT_EQ(fmt::format("{}", fmt::join(platform::chain(closing.error()).messages(), " / ")), cyclic("a"));
}

// The text of each single capture, transformed variable and the yielded node of the first
// match of the core in the source, or "-".
std::string first_match(const std::string& yaml, const std::string& source, const std::string& shown) {
  auto core = build(yaml);
  if (!core) return "build: " + core.error().display();
  const auto root = parse_source(source, kJs);
  for (const norvel_core::Node node : norvel_core::pre_order(root.root())) {
    if (auto match = norvel_config::match_rule_core(*core, node)) {
      const auto rendered = norvel_core::render_template(norvel_core::parse_fix_template(shown, U'$', {}), *match);
      return std::string(match->node.text()) + " => " + rendered;
    }
  }
  return "-";
}

TEST(RuleCore, ConstraintsApplyToSingleCapturesOnly) {
  const std::string rule = "rule: {pattern: 'f($A, $$$REST)'}\nconstraints: {A: {regex: '^x'}, REST: {regex: nothing}}";
  EXPECT_EQ(first_match(rule, "f(y, 1); f(x1, 2, 3);", "$A"), "f(x1, 2, 3) => x1");
  EXPECT_EQ(first_match(rule, "f(y, 1);", "$A"), "-");
  // a constraint on a name the rule did not capture is not tested
  EXPECT_EQ(first_match("rule: {any: [{pattern: 'g($B)'}, {pattern: 'f($A)'}]}\nconstraints: {A: {regex: '^x'}}",
                        "g(1);", "$B"),
            "g(1) => 1");
  // captures made by a constraint rule are kept
  EXPECT_EQ(first_match("rule: {pattern: 'f($A)'}\nconstraints: {A: {pattern: '$X.$Y'}}", "f(a.b);", "$Y.$X"),
            "f(a.b) => b.a");
}

TEST(RuleCore, TransformationsRunInOrderOnUnicodeText) {
  const std::string rule =
      "rule: {pattern: 'log($A)'}\n"
      "transform:\n"
      "  S: 'substring($U, startChar=1, endChar=-1)'\n"
      "  U: 'convert($A, toCase=upperCase)'\n"
      "  R: \"replace($S, replace='S+', by=<$0>)\"\n"
      "  K: 'convert($S, toCase=kebabCase)'\n";
  const auto show = [](std::initializer_list<const char*> vars) {
    std::string out;
    for (const char* v : vars) out += fmt::format("{}={} ", v, std::string("$") + v);
    return out;
  };
  std::vector<std::string> transformed{"S", "U", "R", "K"};
  auto core = build(rule);
  ASSERT_TRUE(core);
  const auto root = parse_source("log('straße élan');", kJs);
  std::optional<norvel_core::NodeMatch> match;
  for (const norvel_core::Node node : norvel_core::pre_order(root.root())) {
    if ((match = norvel_config::match_rule_core(*core, node))) break;
  }
  ASSERT_TRUE(match);
  const auto fix = norvel_core::parse_fix_template(show({"U", "S", "R", "K"}), U'$', transformed);
  EXPECT_EQ(norvel_core::render_template(fix, *match),
            "U='STRASSE ÉLAN' S=STRASSE ÉLAN R=<S>TRA<SS>E ÉLAN K=strasse-élan ");
  // an unbound source binds the empty text
  auto unbound =
      build("rule: {any: [{pattern: 'f($A)'}, {pattern: 'g($B)'}]}\ntransform: {T: 'substring($A, startChar=1)'}");
  ASSERT_TRUE(unbound);
  const auto g = parse_source("g(1)", kJs);
  for (const norvel_core::Node node : norvel_core::pre_order(g.root())) {
    if (auto m = norvel_config::match_rule_core(*unbound, node)) {
      EXPECT_EQ(m->env.transformed("T"), std::optional<std::string_view>(""));
      break;
    }
  }
}

TEST(RuleCore, LocalUtilitiesShareCapturesGlobalOnesDoNot) {
  EXPECT_EQ(first_match("utils: {call: {pattern: 'f($A)'}}\nrule: {matches: call}", "f(1);", "[$A]"), "f(1) => [1]");
  // a global utility matches as a whole rule core with an environment of its own
  auto globals = std::make_shared<norvel_config::GlobalUtils>();
  auto global = norvel_config::build_rule_core(core_from_yaml("rule: {pattern: 'f($A)'}"), DeserializeEnv{kJs});
  ASSERT_TRUE(global);
  globals->emplace("call", std::make_shared<const RuleCore>(std::move(*global)));
  const DeserializeEnv env{kJs, norvel_config::new_rule_registration(globals)};
  auto core = build("rule: {matches: call}", env);
  ASSERT_TRUE(core);
  EXPECT_EQ(core->kinds, globals->at("call")->kinds);  // the kinds of the global core
  const auto root = parse_source("f(1);", kJs);
  bool matched = false;
  for (const norvel_core::Node node : norvel_core::pre_order(root.root())) {
    if (auto m = norvel_config::match_rule_core(*core, node)) {
      matched = true;
      EXPECT_FALSE(m->env.single("A").has_value());
    }
  }
  EXPECT_TRUE(matched);
}

// u0 uses u1 ... which uses u{length}, a kind rule three levels deep: u0 nests length + 3.
std::string chain_of_utils(int length) {
  std::string yaml = "utils:\n";
  for (int i = 0; i < length; ++i) yaml += fmt::format("  u{}: {{matches: u{}}}\n", i, i + 1);
  yaml += fmt::format("  u{}: {{kind: identifier}}\nrule: {{matches: u0}}\n", length);
  return yaml;
}

TEST(RuleCore, LongUtilityChainsAreRefusedAndShortOnesMatchOnASmallStack) {
  constexpr std::size_t kLimit = norvel_config::kMaxRuleNesting;
  zarvek_test::run_with_small_stack(zarvek_test::kSmallStack, [&] {
    // the first utility past the limit, counted from the end of the chain, is named
    EXPECT_EQ(outcome(chain_of_utils(10000)),
              kUtils + kReference +
                  fmt::format("Rule `u{}` nests utility rules deeper than {} levels.", 10002 - kLimit, kLimit));
    EXPECT_EQ(outcome(chain_of_utils(static_cast<int>(kLimit) - 2)),
              kUtils + kReference + fmt::format("Rule `u0` nests utility rules deeper than {} levels.", kLimit));
  });
  // a chain at the limit matches within a megabyte of stack, the sanitizers' frames included
  zarvek_test::run_with_small_stack(2 * zarvek_test::kSmallStack, [&] {
    EXPECT_EQ(first_match(chain_of_utils(static_cast<int>(kLimit) - 3), "a + 1", "$A"), "a => ");
  });
}

TEST(RuleCore, DeeplyNestedDocumentsAreRefusedWhenRead) {
  zarvek_test::run_with_small_stack(zarvek_test::kSmallStack, [] {
    for (const std::string opener : {"{not: ", "{all: [", "{any: ["}) {
      std::string text = "rule: ";
      std::string closer;
      for (int i = 0; i < 10000; ++i) {
        text += opener;
        closer += opener.back() == '[' ? "]}" : "}";
      }
      text += "{kind: identifier}" + closer;
      auto documents = platform::yaml::read_yaml_documents(text);
      ASSERT_EQ(documents.size(), 1u);
      ASSERT_FALSE(documents.front());
      EXPECT_EQ(documents.front().error().message, "recursion limit exceeded") << opener;
    }
  });
}

// The texts of every node the core matches in the source, in pre-order, joined by " | ";
// "(cut short)" after the last when a match was cut short.
std::string all_matches(const RuleCore& core, const std::string& source) {
  const auto root = parse_source(source, kJs);
  norvel_config::TreeLinks links;
  std::string out;
  bool cut = false;
  for (const norvel_core::Node node : norvel_core::pre_order(root.root())) {
    if (auto match = norvel_config::match_rule_core(core, node, links)) {
      out += (out.empty() ? "" : " | ") + std::string(match->node.text());
    }
    cut = norvel_config::take_match_stop(links).has_value() || cut;
  }
  return cut ? out + " (cut short)" : out;
}

// A utility that reaches itself through a relational rule matches as its definition says,
// moving one node on at each step.
TEST(RuleCore, UtilitiesReachingThemselvesThroughRelationsMatch) {
  struct Case {
    std::string yaml;
    std::string source;
    std::string matches;
  };
  const std::vector<Case> cases = {
      // a number in a chain of arrays that reaches an assignment
      {"utils: {a: {any: [{kind: assignment_expression}, {all: [{kind: array}, {inside: {matches: a}}]}]}}\n"
       "rule: {kind: number, inside: {matches: a}}",
       "x = [[1], 2]; f([3]);", "1 | 2"},
      // an array that holds a number, however deep
      {"utils: {b: {any: [{kind: number}, {has: {matches: b}}]}}\nrule: {kind: array, matches: b}",
       "x = [[1]]; y = [[]];", "[[1]] | [1]"},
      // a statement holding a number, after nothing but such statements
      {"utils: {c: {all: [{kind: expression_statement}, {has: {kind: number, stopBy: end}},\n"
       "  {any: [{not: {follows: {kind: expression_statement}}}, {follows: {matches: c}}]}]}}\n"
       "rule: {matches: c}",
       "f(1); g(2); h(x); k(3);", "f(1); | g(2);"},
      // a statement followed, at some distance, by a statement with a number that is such a statement itself
      {"utils: {d: {any: [{regex: '^k'}, {precedes: {matches: d, stopBy: end}}]}}\n"
       "rule: {kind: expression_statement, matches: d}",
       "f(1); g(2); k(3); h(4);", "f(1); | g(2); | k(3);"},
  };
  for (const Case& c : cases) {
    auto core = build(c.yaml);
    ASSERT_TRUE(core) << c.yaml << ": " << core.error().display();
    EXPECT_EQ(all_matches(*core, c.source), c.matches) << c.yaml;
  }
}

// How many nodes the core matches in the source and how many matches stopped, with the text of
// the first match's `$A` when it has one.
std::string match_summary(const RuleCore& core, const std::string& source) {
  const auto root = parse_source(source, kJs);
  norvel_config::TreeLinks links;
  links.use_tree(root.root());
  std::size_t matched = 0;
  std::size_t stopped = 0;
  std::string first_a;
  for (std::uint32_t i = 0; i < links.size(); ++i) {
    if (auto match = norvel_config::match_rule_core(core, links.site(i), links)) {
      if (matched++ == 0) first_a = std::string(match->env.single("A") ? match->env.single("A")->text() : "");
    }
    if (norvel_config::take_match_stop(links)) ++stopped;
  }
  return fmt::format("{} matched, {} stopped{}", matched, stopped, first_a.empty() ? "" : ", $A " + first_a);
}

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// On code of any depth or length such a utility gives every match, within the stack of a scanning
// worker (under the sanitizers too), whether its chain runs up, down, back or forward, and with
// captures bound before it or made in it. A match that comes back to where it is already
// matching would never end: it stops, and only at that node.
TEST(RuleCore, SelfReachingUtilitiesMatchOnCodeOfAnyDepthAndStopOnlyWhereTheyWouldNeverEnd) {
  const auto nested = [](int depth, const std::string& leaf) {
    return std::string(static_cast<std::size_t>(depth), '[') + leaf + std::string(static_cast<std::size_t>(depth), ']');
  };
  const std::string up =
      "utils: {a: {any: [{kind: program}, {inside: {matches: a}}]}}\nrule: {kind: number, matches: a}";
  const std::string down = "utils: {b: {any: [{kind: number}, {has: {matches: b}}]}}\nrule: {kind: array, matches: b}";
  const std::string back =
      "utils: {c: {all: [{kind: expression_statement}, {has: {kind: number, stopBy: end}},\n"
      "  {any: [{not: {follows: {kind: expression_statement}}}, {follows: {matches: c}}]}]}}\nrule: {matches: c}";
  const std::string forward_capturing =
      "utils: {e: {any: [{pattern: 'k($A);'}, {all: [{kind: expression_statement}, {precedes: {matches: e}}]}]}}\n"
      "rule: {kind: expression_statement, matches: e}";
  const std::string bound_before =
      "utils: {s: {any: [{pattern: 'g($A);'}, {all: [{kind: expression_statement}, {precedes: {matches: s}}]}]}}\n"
      "rule: {all: [{pattern: 'f($A);'}, {precedes: {matches: s}}]}";
  // an array holding a number, through its elements; an identifier comes back up to its array
  const std::string circle =
      "utils: {a: {any: [{kind: number}, {all: [{kind: array}, {has: {matches: a}}]},\n"
      "  {all: [{kind: identifier}, {inside: {matches: a}}]}]}}\nrule: {kind: array, matches: a}";
  // a chain of utilities as long as building allows, tried on every node a self-reaching one moves
  // to: the deepest a match nests without calls, on a worker's stack under the sanitizers too
  std::string chained = "utils:\n  u: {any: [{kind: program}, {all: [{matches: c0}, {inside: {matches: u}}]}]}\n";
  const int links_in_chain = static_cast<int>(norvel_config::kMaxRuleNesting) - 10;
  for (int i = 0; i < links_in_chain; ++i) chained += fmt::format("  c{}: {{matches: c{}}}\n", i, i + 1);
  chained += fmt::format("  c{}: {{not: {{kind: string}}}}\nrule: {{kind: number, matches: u}}\n", links_in_chain);
  struct Case {
    std::string yaml;
    std::string source;
    std::string summary;
  };
  const std::vector<Case> cases = {
      {up, nested(1000, "1"), "1 matched, 0 stopped"},
      {up, nested(100000, "1"), "1 matched, 0 stopped"},
      {down, nested(1000, "1"), "1000 matched, 0 stopped"},
      {down, nested(100000, "1"), "100000 matched, 0 stopped"},
      {down, nested(1000, "x"), "0 matched, 0 stopped"},
      {back, repeated("f(1);\n", 10000), "10000 matched, 0 stopped"},
      {back, repeated("f(1);\n", 5000) + "h(x);\n" + repeated("f(1);\n", 5000), "5000 matched, 0 stopped"},
      {forward_capturing, repeated("f(1);\n", 3000) + "k(7);\n", "3001 matched, 0 stopped, $A 7"},
      {forward_capturing, repeated("f(1);\n", 3000) + "h(7);\n", "0 matched, 0 stopped"},
      {bound_before, repeated("f(1);\n", 1000) + "g(1);\n", "1000 matched, 0 stopped, $A 1"},
      {bound_before, repeated("f(1);\n", 1000) + "g(2);\n", "0 matched, 0 stopped"},
      // the two arrays around the identifier stop; the later shallow one still matches
      {circle, "[1]; [[y]]; [2];", "2 matched, 2 stopped"},
      {circle, nested(2000, "1") + "; [y]; " + nested(2000, "2"), "4000 matched, 1 stopped"},
      // the search up from the number asks for the outcome of `u` deep in the match, so its `not`
      // fails for a moment on the array above the number; the search must not remember that
      // array as the nearest ancestor that matches, or it would never reach the assignment
      {"utils: {u: {any: [{kind: program}, {inside: {matches: u}}]}}\n"
       "rule: {kind: number, inside: {stopBy: end, any: [{kind: assignment_expression}, {not: {matches: u}}]}}",
       "x = " + nested(2000, "1") + ";", "1 matched, 0 stopped"},
      // the same for a search down
      {"utils: {u: {any: [{kind: number}, {has: {matches: u}}]}}\n"
       "rule: {kind: program, has: {stopBy: end, any: [{kind: number}, {all: [{kind: array}, {not: {matches: u}}]}]}}",
       nested(2000, "1") + ";", "1 matched, 0 stopped"},
      {chained, "x = " + nested(2000, "1") + ";", "1 matched, 0 stopped"},
      // a utility that matches on every child of an array, which comes back to the array
      {"utils: {a: {has: {inside: {matches: a}}}}\nrule: {kind: array, matches: a}", "[1, 2, 3]",
       "0 matched, 1 stopped"},
  };
  for (const Case& c : cases) {
    auto core = build(c.yaml);
    ASSERT_TRUE(core) << c.yaml << ": " << core.error().display();
    zarvek_test::run_with_small_stack(8 * zarvek_test::kSmallStack, [&] {
      EXPECT_EQ(match_summary(*core, c.source), c.summary) << c.yaml << "\n" << c.source.substr(0, 60);
    });
  }
}

}  // namespace

// The work of compiling rule documents into a rule set, counted in steps that are the same on
// every machine: the children that tree-sitter's node queries step over, and the chains compared
// while they are interned. A document twice as large must cost about twice as much, however its
// size is spent: one deep pattern, many patterns, patterns nested deep in a rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "norvel-core/meta_var.hpp"
#include "norvel-core/parse_work.hpp"
#include "norvel-core/tree_sitter.hpp"
#include "norvel-language/parser_runtime.h"
#include "zarvek-norvel/rule_loading.hpp"
#include "zarvek-norvel/rule_set.hpp"

namespace {

using zarvek_norvel::NorvelRuleSet;

std::string repeat(const std::string& unit, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += unit;
  return text;
}

std::string document(const std::string& language, const std::string& rule) {
  return "id: r\nlanguage: " + language + "\nseverity: warning\nmessage: m\nrule:\n" + rule;
}

NorvelRuleSet compiled(const std::string& yaml) {
  auto rules = zarvek_norvel::load_norvel_rules(yaml);
  if (!rules) {
    ADD_FAILURE() << rules.error().display();
    return {};
  }
  return zarvek_norvel::build_norvel_rule_set(std::move(*rules), {});
}

// The node steps that loading the document and building its rule set took on this thread.
std::uint64_t node_steps_of_compiling(const std::string& yaml) {
  const std::uint64_t before = zarvek_node_child_steps_on_thread();
  const NorvelRuleSet set = compiled(yaml);
  EXPECT_EQ(set.rules.size(), 1u);
  return zarvek_node_child_steps_on_thread() - before;
}

// A pattern whose tree is `depth` levels deep: each token's parent must come from the walk, not
// from a search down from the root, which costs the token's depth.
TEST(CompileWork, ADeepPatternCostsItsSizeInNodeSteps) {
  struct Shape {
    const char* name;
    std::string (*yaml)(int depth);
  };
  const std::vector<Shape> shapes = {
      {"left-nested sum",
       [](int depth) { return document("python", "  pattern: print(a" + repeat("+a", depth) + ")\n"); }},
      {"nested calls",
       [](int depth) {
         return document("python", "  pattern: " + repeat("f(", depth) + "$A" + repeat(")", depth) + "\n");
       }},
      {"member chain",
       [](int depth) { return document("javascript", "  pattern: $X" + repeat(".b", depth) + "($$$A)\n"); }},
  };
  for (const Shape& shape : shapes) {
    for (const int depth : {1000, 4000}) {
      const std::string yaml = shape.yaml(depth);
      EXPECT_LE(node_steps_of_compiling(yaml), yaml.size()) << shape.name << " at depth " << depth;
    }
  }
}

// The chains of many patterns are interned by their content: each chain is compared whole only
// with a chain equal to it (or one sharing its hash), never with every chain held so far.
TEST(CompileWork, InterningAChainComparesOnlyTheChainsEqualToIt) {
  constexpr int kDistinct = 4000;
  std::string rule = "  any:\n";
  for (int i = 0; i < kDistinct; ++i) rule += "    - pattern: f" + std::to_string(i) + "($A)\n";
  for (int i = 0; i < kDistinct; ++i) rule += "    - pattern: f" + std::to_string(i) + "($B)\n";  // the same chains
  const NorvelRuleSet set = compiled(document("javascript", rule));
  ASSERT_EQ(set.groups.size(), 1u);
  ASSERT_TRUE(set.groups[0].chain_matcher.has_value());
  const zarvek_norvel::ChainMatcher& matcher = *set.groups[0].chain_matcher;
  EXPECT_EQ(matcher.chains.size(), std::size_t{kDistinct});
  // one comparison for each repeated chain, and a few for chains that merely share a hash
  EXPECT_GE(matcher.chain_comparisons, std::uint64_t{kDistinct});
  EXPECT_LE(matcher.chain_comparisons, std::uint64_t{kDistinct} + 16);
}

// What a rule says about the regions it needs is read in one walk: a pattern under many nested
// "inside" rules is compiled once for it, not once for each "inside" around it.
TEST(CompileWork, PatternsUnderNestedInsidesAreCompiledOnceForTheScanFlags) {
  const auto yaml = [](int depth) {
    return document("python", "  kind: call\n  " + repeat("inside: {stopBy: end, ", depth) + "pattern: 'foo($A)'" +
                                  repeat("}", depth) + "\n");
  };
  const std::uint64_t one = node_steps_of_compiling(yaml(1));
  ASSERT_GT(one, 0u);  // compiling a pattern descends to the node it stands for
  EXPECT_LE(node_steps_of_compiling(yaml(60)), 2 * one);
}

// A pattern is parsed once: what derives the chains of its tokens reads the parse the pattern
// was built from, and asks tree-sitter for no second one. Told by the memory tree-sitter asks for,
// which one parse of the pattern text shows.
TEST(CompileWork, APatternIsParsedOnceForItsRuleAndItsChains) {
  using norvel_language::SupportLang;
  struct Case {
    const char* name;
    SupportLang lang;
    std::string rule;  // its one pattern is `pattern`
    std::string pattern;
  };
  const std::string sum = "print(a" + repeat("+a", 3000) + ")";
  const std::string calls = repeat("f(", 2000) + "$A" + repeat(")", 2000);
  const std::vector<Case> cases = {
      {"plain pattern", SupportLang::Python, "  pattern: " + sum + "\n", sum},
      {"nested calls", SupportLang::JavaScript, "  pattern: " + calls + "\n", calls},
  };
  for (const Case& c : cases) {
    const norvel_core::CowText prepared = norvel_core::preprocess_pattern(c.lang, c.pattern);
    const std::uint64_t before_parse = norvel_core::parse_bytes_asked_on_thread();
    ASSERT_TRUE(norvel_core::parse_text(*platform::Utf8View::validate(prepared.view()), c.lang)) << c.name;
    const std::uint64_t one_parse = norvel_core::parse_bytes_asked_on_thread() - before_parse;
    const std::string language = c.lang == SupportLang::Python ? "python" : "javascript";
    const std::uint64_t before = norvel_core::parse_bytes_asked_on_thread();
    const NorvelRuleSet set = compiled(document(language, c.rule));
    ASSERT_EQ(set.rules.size(), 1u) << c.name;
    ASSERT_FALSE(set.rules[0].requirement.is_true()) << c.name;  // the chains were cut
    const std::uint64_t compiling = norvel_core::parse_bytes_asked_on_thread() - before;
    EXPECT_GE(compiling, one_parse) << c.name;
    EXPECT_LT(compiling, one_parse * 3 / 2) << c.name;
  }
}

}  // namespace

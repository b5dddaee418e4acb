// The scan's shortcuts change no finding: every combination of prefilter, regions and subtree
// skipping gives the same findings for rules of every language with a grammar over the files in
// data/equivalence (relational, composite, positional and kind-only rules included).
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "rule_set_fixture.hpp"

namespace {

using norvel_language::SupportLang;
using zarvek_norvel::NorvelFinding;
using zarvek_norvel::ScanSwitches;
using zarvek_norvel::testing::RuleSpec;

std::vector<RuleSpec> equivalence_rules() {
  const auto rule = [](SupportLang lang, std::string id, std::string text) {
    return RuleSpec{lang, std::move(id), std::move(text), "at $A"};
  };
  const SupportLang js = SupportLang::JavaScript;
  const SupportLang ts = SupportLang::TypeScript;
  const SupportLang py = SupportLang::Python;
  return {
      rule(js, "js-console", R"j({"pattern": "console.$A($$$)"})j"),
      rule(js, "js-log-in-function",
           R"j({"pattern": "console.log($A)", "inside": {"kind": "function_declaration", "stopBy": "end"}})j"),
      rule(js, "js-function-with-return",
           R"j({"kind": "function_declaration", "has": {"pattern": "return $A", "stopBy": "end"}})j"),
      rule(js, "js-first-statement", R"j({"kind": "expression_statement", "nthChild": 1})j"),
      rule(js, "js-after-let", R"j({"kind": "expression_statement", "follows": {"kind": "lexical_declaration"}})j"),
      rule(js, "js-before-return", R"j({"kind": "expression_statement", "precedes": {"pattern": "return $A"}})j"),
      rule(js, "js-debugger", R"j({"kind": "debugger_statement"})j"),
      rule(js, "js-fetch-or-xhr",
           R"j({"any": [{"pattern": "fetch($A)"}, {"kind": "new_expression", "regex": "XMLHttpRequest"}]})j"),
      rule(js, "js-not-in-if",
           R"j({"pattern": "alert($A)", "not": {"inside": {"kind": "if_statement", "stopBy": "end"}}})j"),
      rule(ts, "ts-console", R"j({"pattern": "console.$A($$$)"})j"),
      rule(ts, "ts-any-type", R"j({"pattern": "let $A: any = $B"})j"),
      rule(ts, "ts-method-in-class",
           R"j({"kind": "method_definition", "inside": {"kind": "class_body"}, "has": {"regex": "^get"}})j"),
      rule(SupportLang::Tsx, "tsx-onclick", R"j({"pattern": "<$A onClick={$B} />"})j"),
      rule(py, "py-print", R"j({"pattern": "print($A)"})j"),
      rule(py, "py-print-in-def",
           R"j({"pattern": "print($A)", "inside": {"pattern": "def $F(): $$$B", "stopBy": "end"}})j"),
      rule(py, "py-def-with-return",
           R"j({"kind": "function_definition", "has": {"kind": "return_statement", "stopBy": "end"}})j"),
      rule(py, "py-dict-return", R"j({"pattern": "return dict($$$A)"})j"),
      rule(py, "py-class-base", R"j({"kind": "class_definition", "has": {"field": "superclasses", "regex": "Base"}})j"),
      rule(py, "py-second-stmt", R"j({"kind": "expression_statement", "nthChild": 2})j"),
      rule(py, "py-assign-then-call", R"j({"pattern": "$A = $B", "precedes": {"pattern": "print($C)"}})j"),
      rule(SupportLang::Bash, "bash-rm", R"j({"pattern": "rm -rf $A"})j"),
      // alone, `printf($$$A)` reads as a macro type specifier: the format argument makes it a call
      rule(SupportLang::C, "c-printf", R"j({"pattern": "printf($F, $$$A)"})j"),
      rule(SupportLang::Css, "css-important", R"j({"kind": "important"})j"),
      // alone, `fmt.Println(x)` reads as a type conversion: a function body makes it a call
      rule(SupportLang::Go, "go-println",
           R"j({"pattern": {"context": "func f() { fmt.Println($$$A) }", "selector": "call_expression"}})j"),
      rule(SupportLang::Hcl, "hcl-resource", R"j({"kind": "block", "regex": "^resource"})j"),
      rule(SupportLang::Html, "html-script", R"j({"kind": "script_element"})j"),
      rule(SupportLang::Java, "java-println", R"j({"pattern": "System.out.println($A)"})j"),
      rule(SupportLang::Json, "json-debug", R"j({"kind": "pair", "has": {"regex": "debug"}})j"),
      rule(SupportLang::Lua, "lua-print", R"j({"pattern": "print($A)"})j"),
      rule(SupportLang::Rust, "rust-unwrap", R"j({"pattern": "$A.unwrap()"})j"),
      rule(SupportLang::Yaml, "yaml-latest", R"j({"kind": "block_mapping_pair", "regex": "latest"})j"),
  };
}

std::string describe(std::vector<NorvelFinding> findings) {
  std::sort(findings.begin(), findings.end(), [](const NorvelFinding& a, const NorvelFinding& b) {
    return std::tie(a.start, a.end, a.rule_id, a.message) < std::tie(b.start, b.end, b.rule_id, b.message);
  });
  std::string out;
  for (const NorvelFinding& f : findings) out += fmt::format("{} [{},{}) {}\n", f.rule_id, f.start, f.end, f.message);
  return out;
}

TEST(ScanEquivalence, EverySwitchCombinationGivesTheSameFindings) {
  const std::filesystem::path folder = std::filesystem::path(ZARVEK_TEST_DATA) / "equivalence";
  std::vector<zarvek_norvel::NorvelRuleSet> sets;
  std::vector<std::string> names;
  for (int bits = 0; bits < 8; ++bits) {
    const ScanSwitches switches{.prefilter = (bits & 1) != 0,
                                .regions = (bits & 2) != 0,
                                .subtree_skipping = (bits & 4) != 0};
    sets.push_back(zarvek_norvel::testing::rule_set(equivalence_rules(), switches));
    names.push_back(fmt::format("prefilter {} regions {} skipping {}", switches.prefilter, switches.regions,
                                switches.subtree_skipping));
  }
  std::size_t files = 0;
  std::size_t findings = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string path = entry.path().filename().string();
    const std::string reference = describe(zarvek_norvel::testing::scan(sets[0], path, text));
    EXPECT_NE(reference, "") << path << ": the fixture should give findings";
    for (std::size_t i = 1; i < sets.size(); ++i) {
      EXPECT_EQ(describe(zarvek_norvel::testing::scan(sets[i], path, text)), reference) << path << " with " << names[i];
    }
    ++files;
    findings += static_cast<std::size_t>(std::count(reference.begin(), reference.end(), '\n'));
  }
  EXPECT_GE(files, 15u);
  // the shortcuts were taken somewhere: files skipped, regions parsed, subtrees skipped
  const auto& all_on = sets[7].counters();
  EXPECT_GT(all_on.region_files.load(), 0u);
  EXPECT_GT(all_on.subtree_skip_files.load(), 0u);
  EXPECT_GT(findings, 0u);
}

}  // namespace

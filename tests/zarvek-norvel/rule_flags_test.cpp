/*
 * Table tests for the functions that derive flags from a rule's JSON. Each row holds JSON text,
 * which is parsed by a shared helper and passed to the functions under test, and the results are
 * compared with the row's expected booleans. The first table puts three questions to one rule, so
 * a row also shows where the answers differ; the second covers the block check for a single
 * pattern value.
 */
#include "zarvek-norvel/rule_flags.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/json/parse.hpp"

namespace {

using norvel_language::SupportLang;

// Uses EXPECT rather than ASSERT because a gtest ASSERT needs a function returning void. On a
// parse failure the text is reported and a default value is returned, so the remaining rows still
// run.
platform::json::JsonValue json(const std::string& text) {
  auto value = platform::json::parse_json(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? std::move(*value) : platform::json::JsonValue{};
}

// One rule, its language, and the three answers: anchors allowed, whole regions needed, inside
// used.
struct FlagCase {
  std::string rule;
  // Reaches only the whole-regions check: an "inside" with the pattern foo($A) expects true for
  // JavaScript but false for Python.
  SupportLang lang;
  bool anchors;
  bool whole_regions;
  // A negated or null "inside" expects false here, while one nested in "all" expects true.
  bool inside;
};

TEST(RuleFlags, Table) {
  // Negation does not act alike on the three answers. Under "not", "precedes" still rules out
  // anchors and "has" still needs whole regions, but "inside" no longer counts as used. A null
  // value counts as an absent key, so a null "precedes" leaves anchors allowed.
  const std::vector<FlagCase> cases = {
      {R"j({"pattern": "foo($A)"})j", SupportLang::JavaScript, true, false, false},
      {R"j({"kind": "module"})j", SupportLang::Python, false, false, false},
      {R"j({"all": [{"kind": "program"}]})j", SupportLang::JavaScript, false, false, false},
      {R"j({"kind": "class_definition"})j", SupportLang::Python, true, false, false},
      {R"j({"kind": null, "precedes": null})j", SupportLang::Python, true, false, false},
      {R"j({"not": {"precedes": {"kind": "x"}}})j", SupportLang::Python, false, false, false},
      {R"j({"any": [{"kind": "a"}, {"follows": {"kind": "x"}}]})j", SupportLang::Python, false, false, false},
      {R"j({"has": {"nthChild": 1}})j", SupportLang::Python, false, true, false},
      {R"j({"all": [{"matches": "util"}]})j", SupportLang::Python, false, false, false},
      {R"j({"not": {"inside": {"kind": "catch_clause"}}})j", SupportLang::JavaScript, true, false, false},
      {R"j({"all": [{"inside": {"kind": "x"}}]})j", SupportLang::JavaScript, true, false, true},
      {R"j({"inside": null})j", SupportLang::JavaScript, true, false, false},
      {R"j({"not": {"has": {"kind": "x"}}})j", SupportLang::JavaScript, true, true, false},
      {R"j({"inside": {"pattern": "foo($A)"}})j", SupportLang::JavaScript, true, true, true},
      {R"j({"inside": {"pattern": "def $F($$$A):\n    $$$B"}})j", SupportLang::Python, true, true, true},
      {R"j({"inside": {"pattern": "class $C:\n    $$$B"}})j", SupportLang::Python, true, true, true},
      {R"j({"inside": {"pattern": "foo($A)"}})j", SupportLang::Python, true, false, true},
      {R"j({"inside": {"pattern": {"context": "foo($A)", "selector": "call"}}})j", SupportLang::Python, true, true,
       true},
      {R"j({"inside": {"kind": "function_definition"}})j", SupportLang::Python, true, false, true},
      {R"j({"inside": {"regex": "x"}})j", SupportLang::Python, true, true, true},
      {R"j({"inside": {"kind": "f", "has": {"kind": "x"}}})j", SupportLang::Python, true, true, true},
      {R"j({"not": {"inside": {"regex": "x"}}})j", SupportLang::Python, true, true, false},
      // a block pattern counts anywhere below an "inside", however deep, and only there
      {R"j({"inside": {"inside": {"any": [{"kind": "x"}, {"pattern": "def $F():\n    $$$B"}]}}})j", SupportLang::Python,
       true, true, true},
      {R"j({"inside": {"kind": "x"}, "any": [{"pattern": "def $F():\n    $$$B"}]})j", SupportLang::Python, true, false,
       true},
      // a node's text may hold its hit in a statement that narrowing leaves out of the node
      {R"j({"kind": "function_definition", "regex": "print"})j", SupportLang::Python, true, true, false},
      {R"j({"any": [{"kind": "switch_case", "regex": "log"}]})j", SupportLang::JavaScript, true, true, false},
  };
  for (const FlagCase& c : cases) {
    // Parsed once and shared by the three checks; each failure prints the rule text, since the
    // rows have no names.
    const platform::json::JsonValue rule = json(c.rule);
    EXPECT_EQ(zarvek_norvel::rule_allows_anchors(rule), c.anchors) << c.rule;
    EXPECT_EQ(zarvek_norvel::rule_needs_whole_regions(rule, c.lang), c.whole_regions) << c.rule;
    EXPECT_EQ(zarvek_norvel::rule_uses_inside(rule), c.inside) << c.rule;
  }
}

TEST(PythonPatternIsBlock, Table) {
  struct Case {
    SupportLang lang;
    // Holds the pattern value alone, either a quoted string or an object. The raw literal leaves
    // \n as an escape for the JSON parser to turn into a line break.
    std::string value;  // JSON
    bool block;
  };
  // True is also the expected answer where the text does not settle the matter: a bare $X, the
  // malformed "def (:", an object, or another language. Only the plain call print($$$A) expects
  // false.
  const std::vector<Case> cases = {
      {SupportLang::Python, R"j("def $F($$$A):\n    $$$B")j", true},
      {SupportLang::Python, R"j("@dec\ndef f():\n    pass")j", true},
      {SupportLang::Python, R"j("print($$$A)")j", false},
      {SupportLang::Python, R"j("$X")j", true},
      {SupportLang::Python, R"j("def (:")j", true},
      {SupportLang::Python, R"j({"context": "x"})j", true},
      {SupportLang::JavaScript, R"j("foo()")j", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zarvek_norvel::python_pattern_is_block(c.lang, json(c.value)), c.block) << c.value;
}

}  // namespace

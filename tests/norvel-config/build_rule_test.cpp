// build_rule, kind selectors and nthChild formulas: compilation errors with their chains, key order, candidate kinds.
#include "norvel-config/build_rule.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <tree_sitter/api.h>

#include "norvel-config/kind_selector.hpp"
#include "norvel-language/parsers.hpp"
#include "platform/overloaded.hpp"
#include "test_support.hpp"

namespace {

using norvel_config::KindSet;
using norvel_config::NorvelRule;
using norvel_config::StopBy;
using norvel_config::testing::compile;
using norvel_language::SupportLang;

// Each YAML rule and selector in these tables is compiled against this one grammar, so names such
// as `call_expression` and `function` have to exist in it and names such as `nope_kind` must not.
constexpr SupportLang kJs = SupportLang::JavaScript;

// Turns the numeric id kept in a compiled kind matcher back into its grammar name, so that
// expected shapes stay readable. The id has to be one of the grammar's own, and the text is copied
// into the returned string before the language handle is released.
std::string kind_name(std::uint16_t id) {
  const norvel_language::LanguageHandle language = norvel_language::ts_language_of(kJs);
  return ts_language_symbol_name(language.get(), id);
}

// Declared ahead because `shape` and `stop_text` call each other: a stop condition can hold a
// whole rule, whose relations have stop conditions of their own.
std::string stop_text(const StopBy& stop);

// A compact spelling of a compiled rule tree, for comparing shapes.
std::string shape(const NorvelRule& rule) {
  // Joins the shapes of the members with ", " and gives an empty string for an empty list, which
  // is how `{all: []}` comes out as "All[]".
  auto list = [](const std::vector<NorvelRule>& rules) {
    std::string out;
    for (const NorvelRule& r : rules) out += (out.empty() ? "" : ", ") + shape(r);
    return out;
  };
  // There is one handler per alternative and no catch-all, so a new kind of rule does not compile
  // here until it gets a spelling. Pattern, Regex and Range drop their contents: two rules that
  // differ only in their regex text have the same shape.
  return std::visit(platform::Overloaded{
                        [](const NorvelRule::Pattern&) { return std::string("Pattern"); },
                        [](const NorvelRule::Kind& k) { return "Kind(" + kind_name(k.id) + ")"; },
                        [](const NorvelRule::Regex&) { return std::string("Regex"); },
                        [](const NorvelRule::NthChild& n) -> std::string {
                          // The `{:+}` always writes the sign of the offset, so step 2 with offset
                          // 1 reads "2n+1" and step 0 with offset 1 reads "0n+1". The ofRule part
                          // is left out when its pointer is null.
                          return fmt::format("NthChild({}n{:+}{}{})", n.formula.step, n.formula.offset,
                                             n.of_rule ? " of " + shape(*n.of_rule) : "", n.reverse ? ", reverse" : "");
                        },
                        [](const NorvelRule::Range&) { return std::string("Range"); },
                        [](const NorvelRule::Inside& r) {
                          // The four relations are spelled by their related rule and stop
                          // condition alone; a `field` in the YAML leaves no trace in the shape.
                          return "Inside(" + shape(*r.relation.rule) + stop_text(r.relation.stop_by) + ")";
                        },
                        [](const NorvelRule::Has& r) {
                          return "Has(" + shape(*r.relation.rule) + stop_text(r.relation.stop_by) + ")";
                        },
                        [](const NorvelRule::Precedes& r) {
                          return "Precedes(" + shape(*r.relation.rule) + stop_text(r.relation.stop_by) + ")";
                        },
                        [](const NorvelRule::Follows& r) {
                          return "Follows(" + shape(*r.relation.rule) + stop_text(r.relation.stop_by) + ")";
                        },
                        [&](const NorvelRule::All& a) { return "All[" + list(a.rules) + "]"; },
                        [&](const NorvelRule::Any& a) { return "Any[" + list(a.rules) + "]"; },
                        [](const NorvelRule::Not& n) { return "Not(" + shape(*n.rule) + ")"; },
                        [](const NorvelRule::Matches& m) {
                          // The reference is printed by name without being looked up, so a name
                          // that no utility defines has a shape too. A call shows only its callee,
                          // not what is passed to it.
                          return std::visit(
                              platform::Overloaded{
                                  [](const NorvelRule::Matches::Referent& r) { return "Referent(" + r.name + ")"; },
                                  [](const NorvelRule::Matches::ParamRef& p) { return "ParamRef(" + p.name + ")"; },
                                  [](const NorvelRule::Matches::Call& c) { return "Call(" + c.callee + ")"; },
                              },
                              m.form);
                        },
                    },
                    rule.value);
}

// The text starts with ", " so that it can follow the related rule directly inside the
// parentheses. A relation without `stopBy` shows up as Neighbor.
std::string stop_text(const StopBy& stop) {
  switch (stop.mode) {
    case StopBy::Mode::Neighbor: return ", Neighbor";
    case StopBy::Mode::End: return ", End";
    // The stop rule is dereferenced in this mode only; the other two modes say nothing about
    // whether the pointer is set.
    case StopBy::Mode::StopRule: return ", Stop " + shape(*stop.rule);
  }
  // Reached only if the mode holds none of the three enumerators. Without a `default` label,
  // compilers can warn when a new mode is not handled above.
  return "";
}

// Flattens the error chain into one line, outermost message first and joined by ": ". Success
// becomes "<built>", so accepted and refused rules can share one table.
std::string build_error(const std::string& yaml) {
  auto rule = compile(yaml, kJs);
  return rule ? "<built>" : platform::chain(rule.error()).display();
}

TEST(BuildRule, CompilationErrors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{}", "Rule must have one positive matcher."},
      {"{inside: {stopBy: end}}", "Rule must have one positive matcher."},
      {"{kind: nope_kind}", "Rule contains invalid kind matcher.: Invalid Kind: Kind `nope_kind` is invalid."},
      {"{kind: '  identifier  '}", "<built>"},
      {"{pattern: {context: 'f(x)', selector: nope_kind}}",
       "Rule contains invalid pattern matcher.: Kind `nope_kind` is invalid."},
      {"{regex: '('}",
       "Rule contains invalid regex matcher.: Parsing text matcher fails.: regex parse error at byte 0: unclosed group"},
      {"{regex: ''}", "<built>"},
      {"{range: {start: {line: 3}, end: {line: 2}}}",
       "Rule contains invalid range matcher.: The start position must be before the end position."},
      {"{range: {start: {line: 3, column: 5}, end: {line: 3, column: 5}}}", "<built>"},
      {"{range: {start: {line: 3, column: 5}, end: {line: 3}}}",
       "Rule contains invalid range matcher.: The start position must be before the end position."},
      {"{range: {start: {line: 3, column: 6}, end: {line: 3, column: 5}}}",
       "Rule contains invalid range matcher.: The start position must be before the end position."},
      {"{range: {start: {line: 3}, end: {line: 3, column: 0}}}", "<built>"},
      {"{precedes: {kind: identifier, field: name}}", "field is only supported in has/inside."},
      {"{follows: {kind: nope_kind, field: name, stopBy: {kind: nope_too}}}", "field is only supported in has/inside."},
      {"{has: {kind: identifier, field: nope_field}}", "Relational rule contains invalid field nope_field."},
      {"{has: {kind: identifier, field: nope_field, stopBy: {kind: nope_kind}}}",
       "Rule contains invalid kind matcher.: Invalid Kind: Kind `nope_kind` is invalid."},
      {"{has: {kind: identifier, field: function}}", "<built>"},
      {"{nthChild: odd}", "Rule contains invalid nthChild.: Illegal character o encountered"},
      {"{nthChild: '2n+'}", "Rule contains invalid nthChild.: Invalid syntax"},
      {"{nthChild: {position: 1, ofRule: {}}}",
       "Rule contains invalid nthChild.: Invalid ofRule: Rule must have one positive matcher."},
      // numbers beyond the signed 32-bit range are refused, never truncated
      {"{nthChild: 2147483648}", "Rule contains invalid nthChild.: Invalid syntax"},
      {"{nthChild: 4294967297}", "Rule contains invalid nthChild.: Invalid syntax"},
      {"{nthChild: '2147483648n'}", "Rule contains invalid nthChild.: Invalid syntax"},
      {"{nthChild: '99999999999999999999'}", "Rule contains invalid nthChild.: Invalid syntax"},
      {"{nthChild: '-2147483648'}", "<built>"},
      {"{nthChild: '-n-2147483647'}", "<built>"},
      {"{all: [{kind: identifier}, {regex: '['}]}",
       "Rule contains invalid regex matcher.: Parsing text matcher fails.: regex parse error at byte 0: unclosed character class"},
      {"{not: {}}", "Rule must have one positive matcher."},
      {"{matches: {}}", "Rule contains invalid utils.: Utility call must contain at least one callee."},
      {"{matches: {util: {x: {kind: identifier}}}}",
       "Rule contains invalid matches reference.: Rule `util` is not defined."},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed YAML
  // tells which row failed.
  for (const auto& [yaml, message] : cases) EXPECT_EQ(build_error(yaml), message) << yaml;
}

// The order in which keys are written does not matter: `has` before `kind` still compiles to the
// kind first. A rule with one key stands alone, while several keys are wrapped in All. A `kind`
// value is read as a selector list, hence the Any[All[...]] around even a single name.
TEST(BuildRule, KeysCompileInFixedOrder) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{kind: identifier}", "Any[All[Kind(identifier)]]"},
      {"{kind: identifier, pattern: x}", "All[Pattern, Any[All[Kind(identifier)]]]"},
      {"{has: {kind: identifier}, kind: call_expression}",
       "All[Any[All[Kind(call_expression)]], Has(Any[All[Kind(identifier)]], Neighbor)]"},
      {"{follows: {regex: a, stopBy: end}, not: {regex: b}, range: {start: [0, 0], end: [0, 1]}}",
       "All[Range, Not(Regex), Follows(Regex, End)]"},
      {"{inside: {regex: a, stopBy: {regex: b}}}", "Inside(Regex, Stop Regex)"},
      {"{all: []}", "All[]"},
      {"{any: []}", "Any[]"},
      {"{nthChild: {position: '2n+1', ofRule: {regex: a}, reverse: true}}", "NthChild(2n+1 of Regex, reverse)"},
      // a name is compiled as it stands; whether it exists is the rule core's question
      {"{matches: util, kind: identifier}", "All[Any[All[Kind(identifier)]], Referent(util)]"},
  };
  for (const auto& [yaml, expected] : cases) {
    auto rule = compile(yaml, kJs);
    // ASSERT is needed here because the next line dereferences the result, which is undefined when
    // it holds an error.
    ASSERT_TRUE(rule.has_value()) << yaml << ": " << platform::chain(rule.error()).display();
    EXPECT_EQ(shape(*rule), expected) << yaml;
  }
}

// An absent set means that the rule puts no bound on the node's kind; an empty set means that no
// kind can match. `all` intersects the bounds it has and skips unbounded members, while `any`
// unites them and loses the bound as soon as one member has none. That is why the empty `all`
// gives no bound and the empty `any` gives the empty set.
TEST(BuildRule, CandidateKindAlgebra) {
  auto kinds_of = [](const std::string& yaml) {
    auto rule = compile(yaml, kJs);
    if (!rule) {
      // The ASSERT macros return without a value and so cannot be used in a lambda that returns
      // one. The empty set returned next could equal an expected value, but the test has already
      // failed by then.
      ADD_FAILURE() << yaml << ": " << platform::chain(rule.error()).display();
      return std::optional<KindSet>(KindSet{});
    }
    return norvel_config::rule_candidate_kinds(*rule);
  };
  // Wraps the set in an optional so that it compares directly with the result of `kinds_of`;
  // `set_of({})` is therefore a present but empty set, not equal to `std::nullopt`.
  auto set_of = [](std::initializer_list<const char*> names) {
    KindSet set;
    for (const char* name : names) set.insert(norvel_language::kind_id_of_name(kJs, name));
    return std::optional<KindSet>(set);
  };
  EXPECT_EQ(kinds_of("{kind: identifier}"), set_of({"identifier"}));
  EXPECT_EQ(kinds_of("{all: [{kind: identifier}, {regex: a}]}"), set_of({"identifier"}));
  EXPECT_EQ(kinds_of("{any: [{kind: identifier}, {regex: a}]}"), std::nullopt);
  EXPECT_EQ(kinds_of("{any: [{kind: identifier}, {kind: number}]}"), set_of({"identifier", "number"}));
  EXPECT_EQ(kinds_of("{kind: 'identifier, number'}"), set_of({"identifier", "number"}));
  // A node has one kind, so the intersection of two different kinds is empty rather than
  // unbounded.
  EXPECT_EQ(kinds_of("{all: [{kind: identifier}, {kind: number}]}"), set_of({}));
  EXPECT_EQ(kinds_of("{all: []}"), std::nullopt);
  EXPECT_EQ(kinds_of("{any: []}"), set_of({}));
  EXPECT_EQ(kinds_of("{kind: ''}"), set_of({}));
  // A pattern is bounded by the kind of its own root node, here the call. The next two rows lose
  // that bound, one through the `template` strictness and one because a bare metavariable fixes no
  // kind.
  EXPECT_EQ(kinds_of("{pattern: 'f(x)'}"), set_of({"call_expression"}));
  EXPECT_EQ(kinds_of("{pattern: {context: 'f(x)', strictness: template}}"), std::nullopt);
  EXPECT_EQ(kinds_of("{pattern: $A}"), std::nullopt);
  EXPECT_EQ(kinds_of("{nthChild: {position: 1, ofRule: {kind: number}}}"), set_of({"number"}));
  EXPECT_EQ(kinds_of("{nthChild: 1}"), std::nullopt);
  // Ruling out one kind leaves all the others open, and the kind inside `has` describes a node
  // below the candidate, not the candidate itself.
  EXPECT_EQ(kinds_of("{not: {kind: number}}"), std::nullopt);
  EXPECT_EQ(kinds_of("{has: {kind: number}}"), std::nullopt);
  EXPECT_FALSE(set_of({"identifier"})->contains(65535));  // beyond the set: not a member
}

// The rightmost part of a selector is the node that matches, and what stands to its left becomes a
// relation on it. `>` and a space give Inside with Neighbor and End, `+` and `~` give Follows with
// Neighbor and End. In `program > call_expression identifier` the identifier is therefore
// outermost and the program innermost. A trailing comma is accepted at the top level.
TEST(KindSelector, Grammar) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"call_expression", "Any[All[Kind(call_expression)]]"},
      {"call_expression > identifier", "Any[All[All[Kind(identifier)], Inside(All[Kind(call_expression)], Neighbor)]]"},
      {"call_expression identifier", "Any[All[All[Kind(identifier)], Inside(All[Kind(call_expression)], End)]]"},
      {"identifier + number", "Any[All[All[Kind(number)], Follows(All[Kind(identifier)], Neighbor)]]"},
      {"identifier ~ number", "Any[All[All[Kind(number)], Follows(All[Kind(identifier)], End)]]"},
      {"program > call_expression identifier",
       "Any[All[All[Kind(identifier)], Inside(All[All[Kind(call_expression)], Inside(All[Kind(program)], Neighbor)], End)]]"},
      {"identifier , number", "Any[All[Kind(identifier)], All[Kind(number)]]"},
      {"identifier,number", "Any[All[Kind(identifier)], All[Kind(number)]]"},
      {"identifier,", "Any[All[Kind(identifier)]]"},
      {"", "Any[]"},
      {":has(> identifier)", "Any[All[Has(Any[All[Kind(identifier)]].rules, Neighbor)]]"},
      {"identifier:nth-child(2n+1 of call_expression)",
       "Any[All[Kind(identifier), NthChild(2n+1 of All[Kind(call_expression)])]]"},
      {":nth-last-child(1)", "Any[All[NthChild(0n+1, reverse)]]"},
      {":is(identifier, number)", "Any[All[Any[All[Kind(identifier)], All[Kind(number)]]]]"},
      {":not(identifier)", "Any[All[Not(All[Kind(identifier)])]]"},
      {"identifier \t", "Any[All[Kind(identifier)]]"},
      {"identifier \tnumber", "Any[All[All[Kind(number)], Inside(All[Kind(identifier)], End)]]"},
  };
  for (const auto& [selector, expected] : cases) {
    auto rule = norvel_config::compile_kind_selector(selector, kJs);
    ASSERT_TRUE(rule.has_value()) << selector << ": " << rule.error().debug();
    std::string want = expected;
    // `:has(> x)` holds the complex selector itself, not a list
    if (auto at = want.find("Any[All[Kind(identifier)]].rules"); at != std::string::npos) {
      // Cuts the placeholder spelling down, so the `:has` row expects
      // "Any[All[Has(All[Kind(identifier)], Neighbor)]]". `shape` never prints ".rules", so the
      // other rows are left as written.
      want.replace(at, std::string("Any[All[Kind(identifier)]].rules").size(), "All[Kind(identifier)]");
    }
    EXPECT_EQ(shape(*rule), want) << selector;
  }
}

// Several rows are near misses of accepted selectors: a trailing comma is refused inside
// `:is(...)`, a space may not stand before the parenthesis, and a tab separates parts only after a
// space.
TEST(KindSelector, Errors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {":is(identifier,)", "MissingSelector"},
      {":nth-child(odd)", "InvalidNthChild(InvalidSyntax)"},  // no formula characters
      {".foo", "Unsupported(\"class-selector\")"},
      {":has (identifier)", "ExpectedLeftParen"},
      {":foo(identifier)", "UnknownPseudoClass(\"foo\")"},
      {"nope_kind", "InvalidKind(InvalidKindName(\"nope_kind\"))"},
      {"identifier >", "MissingSelector"},
      {":not()", "MissingSelector"},
      {"identifier)", "UnexpectedToken"},
      {"identifier:(number)", "UnexpectedToken"},
      {"identifier:1", "IllegalCharacter('1')"},
      {"identifier\tnumber", "IllegalCharacter('\t')"},
      {"identifier \u00e9", "IllegalCharacter('\u00e9')"},
      {":is(identifier", "ExpectedRightParen"},
  };
  for (const auto& [selector, debug] : cases) {
    auto rule = norvel_config::compile_kind_selector(selector, kJs);
    ASSERT_FALSE(rule.has_value()) << selector;
    EXPECT_EQ(rule.error().debug(), debug) << selector;
  }
  // `display` is the text for users and can say less than `debug`: for `nope_kind` it leaves out
  // the name.
  EXPECT_EQ(norvel_config::compile_kind_selector(".foo", kJs).error().display(), "class-selector is not supported yet");
  EXPECT_EQ(norvel_config::compile_kind_selector("nope_kind", kJs).error().display(), "Invalid Kind");
  // deep selectors are refused instead of building trees as deep as the text is long
  std::string deep;
  // Each space adds one Inside level, so 200 identifiers before the final `number` ask for 200
  // levels, well over the limit of 128.
  for (int i = 0; i < 200; ++i) deep += "identifier ";
  EXPECT_EQ(norvel_config::compile_kind_selector(deep + "number", kJs).error().display(),
            "selector nesting deeper than 128 levels is not supported yet");
  std::string nested;
  for (int i = 0; i < 200; ++i) nested += ":not(";
  // The 200 closing parentheses balance the opening ones, so a missing parenthesis cannot be what
  // causes the refusal.
  EXPECT_FALSE(norvel_config::compile_kind_selector(nested + "identifier" + std::string(200, ')'), kJs).has_value());
}

// Results are spelled "step,offset", and a number without `n` has step 0. White space is dropped
// before reading, the no-break and ideographic spaces included, so "1 2" is 12. A character that
// no formula uses is named in the error; usable characters in a wrong order give "Invalid syntax".
TEST(NthChildFormula, Table) {
  using norvel_config::parse_nth_child_formula;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"3", "0,3"},
      {"-3", "0,-3"},
      {"n", "1,0"},
      {"-n+3", "-1,3"},
      {"2n+1", "2,1"},
      {"2N", "2,0"},
      {"3n - 2", "3,-2"},
      {"2 n + 1", "2,1"},
      {"1 2", "0,12"},
      {"\u00a02n\u3000", "2,0"},
      {"2n3", "Invalid syntax"},
      {"2n+", "Invalid syntax"},
      {"+-1", "Invalid syntax"},
      {"3+2", "Invalid syntax"},
      {"", "Invalid syntax"},
      {"  ", "Invalid syntax"},
      {"2x", "Illegal character x encountered"},
      {"odd", "Illegal character o encountered"},
      {"n-2147483648", "1,-2147483648"},
      {"2147483647", "0,2147483647"},
      {"2147483648", "Invalid syntax"},
      {"-2147483649", "Invalid syntax"},
  };
  for (const auto& [text, expected] : cases) {
    auto formula = parse_nth_child_formula(std::string_view(text));
    const std::string got = formula ? fmt::format("{},{}", formula->step, formula->offset) : formula.error().display();
    EXPECT_EQ(got, expected) << text;
  }
  using norvel_config::formula_accepts;
  using norvel_config::NthChildFormula;
  // Tries the positions 1 to 8, counted from 1 as for siblings, and writes one character for each,
  // so the character at index 0 stands for position 1.
  auto accepted = [](NthChildFormula f) {
    std::string out;
    for (int p = 1; p <= 8; ++p) out += formula_accepts(f, p) ? '1' : '.';
    return out;
  };
  // A position p is accepted when step * n + offset equals p for some n of 0 or more. Step -2 with
  // offset 7 yields 7, 5, 3 and 1; step 0 with offset 0 yields only 0, which is not a position.
  EXPECT_EQ(accepted({2, 0}), ".1.1.1.1");
  EXPECT_EQ(accepted({-1, 3}), "111.....");
  EXPECT_EQ(accepted({1, 0}), "11111111");
  EXPECT_EQ(accepted({0, 0}), "........");
  EXPECT_EQ(accepted({0, 3}), "..1.....");
  EXPECT_EQ(accepted({-2, 7}), "1.1.1.1.");
  EXPECT_EQ(accepted({-1, -2147483647}), "........");  // no trap at the 32-bit edges
  // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an `int`
  // literal. With step and offset both negative, no n reaches a positive position.
  EXPECT_EQ(accepted({-2147483647 - 1, -2147483647 - 1}), "........");
}

}  // namespace

// Fixers: the three forms and their errors, and how expansions widen the replaced range.
#include "norvel-config/fixer.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "norvel-config/rule_core.hpp"
#include "norvel-core/node_iteration.hpp"
#include "test_support.hpp"

namespace {

using norvel_config::DeserializeEnv;
using norvel_config::SerializableFixConfig;
using norvel_config::SerializableFixer;
using norvel_language::SupportLang;

constexpr SupportLang kJs = SupportLang::JavaScript;

// An empty text stands for no expansion. Text that cannot be read fails the test but still returns
// nothing, since an ASSERT cannot leave a function that returns a value.
std::optional<norvel_config::Relation> relation(const std::string& yaml) {
  if (yaml.empty()) return std::nullopt;
  auto read = norvel_config::read_relation(norvel_config::testing::yaml_value(yaml));
  if (!read) ADD_FAILURE() << yaml << ": " << read.error().message;
  return read ? std::optional(std::move(*read)) : std::nullopt;
}

// The end expansion comes before the start expansion, so a fixer with only a title is written
// `fix("a", "", "", "A")`.
SerializableFixConfig fix(std::string text, const std::string& expand_end = "", const std::string& expand_start = "",
                          std::optional<std::string> title = std::nullopt) {
  return SerializableFixConfig{std::move(text), relation(expand_end), relation(expand_start), std::move(title)};
}

// Gives either the error chain joined by " / " or the number of fixers with their titles, where
// "-" marks a missing one.
std::string outcome(const SerializableFixer& fixer) {
  auto built = norvel_config::build_fixers(fixer, DeserializeEnv{kJs}, nullptr);
  if (!built) return fmt::format("{}", fmt::join(platform::chain(built.error()).messages(), " / "));
  std::string out = fmt::format("{} fixer(s)", built->size());
  for (const auto& f : *built) out += fmt::format(" [{}]", f.title.value_or("-"));
  return out;
}

TEST(Fixers, FormsAndErrors) {
  using List = std::vector<SerializableFixConfig>;
  EXPECT_EQ(outcome(SerializableFixer{std::string("bar($A)")}), "1 fixer(s) [-]");
  EXPECT_EQ(outcome(SerializableFixer{fix("x")}), "1 fixer(s) [-]");  // one object needs no title
  EXPECT_EQ(outcome(SerializableFixer{List{fix("a", "", "", "A"), fix("b", "", "", "B")}}), "2 fixer(s) [A] [B]");
  EXPECT_EQ(outcome(SerializableFixer{List{fix("a", "", "", "A"), fix("b")}}), "Fixer in list must have title.");
  // The second fixer also lacks its title, yet the first one's expansion error is reported: the
  // list is built in order, with no check of all titles beforehand.
  EXPECT_EQ(
      outcome(SerializableFixer{List{fix("a", "{kind: nope}", "", "A"), fix("b")}}),
      "Fixer expansion contains invalid rule. / Rule contains invalid kind matcher. / Invalid Kind / Kind `nope` is "
      "invalid.");
  // The rule inside an expansion's `stopBy` is compiled as well, and its error carries the same
  // outer message.
  EXPECT_EQ(
      outcome(SerializableFixer{fix("a", "", "{regex: x, stopBy: {kind: nope}}")}),
      "Fixer expansion contains invalid rule. / Rule contains invalid kind matcher. / Invalid Kind / Kind `nope` is "
      "invalid.");
  EXPECT_EQ(outcome(SerializableFixer{List{}}), "0 fixer(s)");
  // a relation's field has no effect on an expansion, not even a field the grammar lacks
  EXPECT_EQ(outcome(SerializableFixer{fix("a", "{regex: ',', field: nope_field}")}), "1 fixer(s) [-]");
}

// `$T` counts as transformed because the map has the key T. `$$$T` stays a multiple capture in
// spite of that key, and `$A` is an ordinary single one.
TEST(Fixers, TemplatesKnowTheTransformedVariables) {
  const norvel_config::TransformMap transform{
      {"T", norvel_config::Transformation{std::string("substring($A, startChar=1)")}}};
  const auto fixer = norvel_config::fixer_from_template("$T $A $$$T", &transform);
  const auto vars = fixer.template_.vars();
  // The lines below index the first three variables, so a wrong count has to end the test here.
  ASSERT_EQ(vars.size(), 3u);
  EXPECT_EQ(vars[0].kind, norvel_core::MetaVarExtract::Kind::Transformed);
  EXPECT_EQ(vars[1].kind, norvel_core::MetaVarExtract::Kind::Single);
  EXPECT_EQ(vars[2].kind, norvel_core::MetaVarExtract::Kind::Multiple);
}

struct RangeRow {
  std::string rule;  // matched in "[a, b, c, d];" at its first match
  SerializableFixConfig fix;
  std::string replaced;
};

// An expansion searches the siblings after the match for the end and those before it for the
// start, then stretches the range to the one it finds. From `a`, a search for `c` with `stopBy:
// end` gives "a, b, c". The node that meets the stop rule is itself still tested, hence "a," for
// 'c|,'. Without a hit the range stays as it was.
TEST(Fixers, ExpansionsWidenTheRange) {
  const RangeRow rows[] = {
      {"{regex: '^a$', kind: identifier}", fix("x"), "a"},
      {"{regex: '^a$', kind: identifier}", fix("x", "{regex: ','}"), "a,"},
      {"{regex: '^a$', kind: identifier}", fix("x", "{kind: identifier}"), "a"},  // a comma stands in between
      {"{regex: '^a$', kind: identifier}", fix("x", "{regex: '^c$', stopBy: end}"), "a, b, c"},
      {"{regex: '^a$', kind: identifier}", fix("x", "{regex: 'c|,', stopBy: {regex: ','}}"), "a,"},
      // the sibling after the first one the stop rule matches is never looked at
      {"{regex: '^a$', kind: identifier}", fix("x", "{regex: '^c$', stopBy: {regex: ','}}"), "a"},
      {"{regex: '^c$', kind: identifier}", fix("x", "", "{regex: ','}"), ", c"},
      {"{regex: '^c$', kind: identifier}", fix("x", "{regex: ','}", "{regex: '^a$', stopBy: end}"), "a, b, c,"},
      // expansion rules see the match's captures
      {"{pattern: $A, kind: identifier, regex: '^b$'}", fix("x", "{pattern: $A, stopBy: end}"), "b"},
      {"{pattern: '[$A, $B, $$$R]'}", fix("x"), "[a, b, c, d]"},
  };
  for (const RangeRow& row : rows) {
    const DeserializeEnv env{kJs};
    auto core = norvel_config::build_rule_core(norvel_config::testing::core_from_yaml("rule: " + row.rule), env);
    ASSERT_TRUE(core) << row.rule;
    auto fixer = norvel_config::build_fixer(row.fix, env, nullptr);
    ASSERT_TRUE(fixer);
    const std::string source = "[a, b, c, d];";
    const auto root = norvel_config::testing::parse_source(source, kJs);
    norvel_config::TreeLinks links;
    // Stays in place when no node matches, so a rule that finds nothing fails the comparison
    // visibly.
    std::string replaced = "<no match>";
    // Pre-order visits a parent before its children, so the outermost and leftmost match is the
    // one used.
    for (const norvel_core::Node node : norvel_core::pre_order(root.root())) {
      if (auto match = norvel_config::match_rule_core(*core, node, links)) {
        // The same `links` go to the match and to the range, and the match carries its captures:
        // with `$A` bound to `b`, no later sibling equals it and only "b" is replaced.
        const auto [from, to] = norvel_config::fixer_range(*fixer, *match, links);
        // The range is half-open, while `substr` takes a length, hence the subtraction.
        replaced = source.substr(from, to - from);
        break;
      }
    }
    EXPECT_EQ(replaced, row.replaced) << row.rule;
  }
}

}  // namespace

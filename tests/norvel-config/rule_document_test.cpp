// Compiled rule documents: the order of the compile steps and every error with its cause
// chain, rewriters and their checks, labels, candidate kinds, and texts of several documents.
#include "norvel-config/rule_document.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvel-config/rewriter.hpp"
#include "norvel-core/node_iteration.hpp"
#include "norvel-core/template.hpp"
#include "platform/yaml/reader.hpp"
#include "test_support.hpp"

namespace {

using norvel_config::build_rule_document;
using norvel_config::NorvelRuleConfig;
using norvel_config::NorvelRuleConfigError;

// Reads `text` as YAML, requires exactly one readable document and hands it to
// build_rule_document. A value has to be returned even for a bad text, which rules out an ASSERT
// here, so ADD_FAILURE marks the test as failed and MissingPotentialKinds serves as a filler. When
// that error comes with "not one YAML document", the input text is at fault, not the rule in it.
std::expected<NorvelRuleConfig, NorvelRuleConfigError> compile(const std::string& text) {
  auto documents = platform::yaml::read_yaml_documents(text);
  if (documents.size() != 1 || !documents.front()) {
    ADD_FAILURE() << "not one YAML document: " << text;
    return std::unexpected(NorvelRuleConfigError{NorvelRuleConfigError::MissingPotentialKinds{}});
  }
  return build_rule_document(*documents.front());
}

// "ok", or the error's chain joined by " / ".
std::string outcome(const std::string& text) {
  auto config = compile(text);
  if (config) return "ok";
  // Messages run from the outermost error to its innermost cause, so an exact comparison fails if
  // a link is added, lost or moved.
  return fmt::format("{}", fmt::join(platform::chain(config.error()).messages(), " / "));
}

const std::string kHead = "language: JavaScript\nrule: {pattern: 'f($A)'}\n";
const std::string kKinds = "Rule must specify a set of AST kinds to match. Try adding `kind` rule.";
// Gives the outer link plus the separator, so callers append just the cause. The trailing " / "
// has to stay equal to the separator in outcome().
std::string rewriter_failure(const std::string& id) {
  return fmt::format("Rewriter `{}` has invalid configuration. / ", id);
}

// `text` is a complete document and `expected` the whole string from outcome(), not a fragment to
// search for.
struct Row {
  std::string text;
  std::string expected;
};

// The prefix of a chain tells which step refused the document. An undefined variable in `fix`
// comes under "Fail to parse yaml as Rule.", as a bad kind does, while a fixer list without titles
// starts directly at "`fix` pattern is invalid.", because it is found in a separate, later step.
TEST(RuleDocument, CompileErrorsAndTheirChains) {
  // The last rows hold two faults each and so pin the order of steps: a bad rule is reported
  // before an untitled fixer, a bad label before an untitled fixer, and a bad rewriter before a
  // bad label. Moving a step changes which message users see first. The row with rewriters `a` and
  // `b` lets `a` name `b`, which is listed after it, so names cannot be checked against just the
  // rewriters already compiled.
  const Row rows[] = {
      {kHead, "ok"},
      {kHead + "severity: nope",
       "Fail to parse yaml as RuleConfig / severity: unknown variant `nope`, expected one of `off`, `hint`, `info`, "
       "`warning`, `error` at line 3 column 11"},
      {"language: JavaScript\nrule: {kind: nope}",
       "Fail to parse yaml as Rule. / `rule` is not configured correctly. / Rule contains invalid kind matcher. / "
       "Invalid Kind / "
       "Kind `nope` is invalid."},
      // candidate kinds: only the document's own core must have them
      {"language: JavaScript\nrule: {regex: x}", kKinds},
      {"language: JavaScript\nrule: {regex: x, kind: identifier}", "ok"},
      {kHead + "rewriters:\n  - {id: r, rule: {regex: x}, fix: y}", "ok"},
      // rewriters
      {kHead +
           "transform: {T: 'rewrite($A, rewriters=[r2])'}\nrewriters:\n  - {id: r1, rule: {kind: identifier}, fix: y}",
       "Undefined rewriter `r2` used in transform."},
      {kHead + "transform: {T: 'rewrite($A, rewriters=[r2])'}\nrewriters: []",
       "Undefined rewriter `r2` used in transform."},
      {kHead + "transform: {T: 'rewrite($A, rewriters=[r2])'}", "ok"},  // not checked without the key
      {kHead + "rewriters:\n  - {id: r, rule: {kind: identifier}, fix: []}",
       rewriter_failure("r") + "Rewriter rule must have `fix`."},
      {kHead + "rewriters:\n  - {id: r, rule: {kind: nope}, fix: y}",
       rewriter_failure("r") +
           "`rule` is not configured correctly. / Rule contains invalid kind matcher. / Invalid Kind / "
           "Kind `nope` is invalid."},
      {kHead + "rewriters:\n  - {id: r, rule: {kind: identifier}, fix: [{template: a}, {template: b}]}",
       rewriter_failure("r") + "`fix` pattern is invalid. / Fixer in list must have title."},
      {kHead + "rewriters:\n  - {id: r, rule: {kind: identifier}, fix: '$A $B'}",
       rewriter_failure("r") + "Undefined meta var `B` used in `fix`."},
      {kHead + "rewriters:\n  - {id: r, rule: {kind: identifier}, constraints: {A: {kind: identifier}}, fix: x}",
       rewriter_failure("r") + "Undefined meta var `A` used in `constraints`."},
      {kHead + "utils: {u: {kind: identifier}}\nrewriters:\n  - {id: r, rule: {kind: identifier}, utils: {u: {kind: "
               "number}}, fix: x}",
       rewriter_failure("r") + "`utils` is not configured correctly. / Rule contains invalid matches reference. / "
                               "Duplicate rule id `u` is found."},
      // a rewriter may use itself, and one listed after it
      {kHead + "transform: {T: 'rewrite($A, rewriters=[a])'}\nrewriters:\n"
               "  - {id: a, rule: {pattern: 'g($X)'}, transform: {Y: 'rewrite($X, rewriters=[a, b])'}, fix: $Y}\n"
               "  - {id: b, rule: {kind: number}, fix: N}",
       "ok"},
      // labels see the rule, utilities and constraints, not transformations
      {kHead + "labels: {A: {style: primary}}", "ok"},
      {kHead + "labels: {B: {style: primary}}", "Label meta-variable `B` must be defined in `rule` or `constraints`."},
      {kHead + "transform: {B: 'substring($A,)'}\nlabels: {B: {style: primary}}",
       "Label meta-variable `B` must be defined in `rule` or `constraints`."},
      {kHead + "constraints: {A: {pattern: $B}}\nlabels: {B: {style: primary}}", "ok"},
      // fixes
      {kHead + "fix: '$A'", "ok"},
      {kHead + "fix: '$C'", "Fail to parse yaml as Rule. / Undefined meta var `C` used in `fix`."},
      {kHead + "fix: [{template: a, title: t}, {template: b}]",
       "`fix` pattern is invalid. / Fixer in list must have title."},
      {kHead + "fix: {template: a, expandEnd: {kind: nope}}",
       "`fix` pattern is invalid. / Fixer expansion contains invalid rule. / Rule contains invalid kind matcher. / "
       "Invalid Kind / "
       "Kind `nope` is invalid."},
      // which of two faults is reported
      {"language: JavaScript\nrule: {kind: nope}\nfix: [{template: a}, {template: b}]",
       "Fail to parse yaml as Rule. / `rule` is not configured correctly. / Rule contains invalid kind matcher. / "
       "Invalid Kind / "
       "Kind `nope` is invalid."},
      {kHead + "labels: {B: {style: primary}}\nfix: [{template: a}, {template: b}]",
       "Label meta-variable `B` must be defined in `rule` or `constraints`."},
      {kHead + "labels: {B: {style: primary}}\nrewriters:\n  - {id: r, rule: {kind: identifier}, fix: []}",
       rewriter_failure("r") + "Rewriter rule must have `fix`."},
  };
  // EXPECT keeps the loop going after a mismatch, and the streamed text identifies the row that
  // failed.
  for (const Row& row : rows) EXPECT_EQ(outcome(row.text), row.expected) << row.text;
}

TEST(RuleDocument, DebugForms) {
  auto missing = compile("language: JavaScript\nrule: {regex: x}");
  // error() may be called only when no value is held, so this has to stop the test first.
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().debug(), "MissingPotentialKinds");
  auto rewriter = compile(kHead + "rewriters:\n  - {id: r, rule: {kind: identifier}, fix: []}");
  ASSERT_FALSE(rewriter);
  // An empty `fix: []` counts as having no fix at all; the debug form names that cause as a
  // variant nested in the rewriter's error.
  EXPECT_EQ(rewriter.error().debug(), "Rewriter(RewriterError { id: \"r\", reason: NoFixInRewriter })");
}

TEST(RuleDocument, TheLaterOfTwoRewritersWithOneIdIsRegistered) {
  auto config = compile(kHead +
                        "rewriters:\n  - {id: r, rule: {kind: identifier}, fix: first}\n"
                        "  - {id: r, rule: {kind: number}, fix: second}");
  // The streamed error() is evaluated only when the assertion fails, so it is not called on a
  // config that holds a value.
  ASSERT_TRUE(config) << config.error().display();
  const auto& rewriters = *config->core.registration.rewriters;
  // Two entries went in under one id and neither was refused, so the map holds one; the fix text
  // below tells which.
  ASSERT_EQ(rewriters.size(), 1u);
  EXPECT_EQ(rewriters.at("r")->fixers.front().template_,
            norvel_core::FixTemplate{norvel_core::FixTemplate::Textual{"second"}});
}

TEST(RuleDocument, MatchesRendersItsMessageAndRewritesWithItsRewriters) {
  // The rewriter needs `kind: identifier` beside `$A`, since `$A` alone would match the number
  // too. For `f(a, 1, b)` it turns `a` into `[a]` and `b` into `[b]`, contributes nothing for `1`,
  // and joinBy links the results into `[a] + [b]`.
  auto config = compile(
      "language: JavaScript\nid: wrap\nmessage: 'rewritten: $T'\nrule: {pattern: 'f($$$ARGS)', kind: call_expression}\n"
      "transform: {T: {rewrite: {source: $$$ARGS, rewriters: [id], joinBy: ' + '}}}\n"
      "rewriters:\n  - {id: id, rule: {kind: identifier, pattern: $A}, fix: '[$A]'}\n"
      "labels: {ARGS: {style: primary}}");
  ASSERT_TRUE(config) << platform::chain(config.error()).display();
  const auto root = norvel_config::testing::parse_source("f(a, 1, b)", norvel_language::SupportLang::JavaScript);
  // Nodes that do not match are passed over, and the test returns at the first match; falling out
  // of the loop means that nothing matched.
  for (const norvel_core::Node node : norvel_core::pre_order(root.root())) {
    if (auto match = norvel_config::match_rule_core(config->core, node)) {
      EXPECT_EQ(match->env.transformed("T").value_or("<unbound>"), "[a] + [b]");
      // `$T` comes from the transformation, not from the pattern, so the message renders correctly
      // only if matching has already stored the transformed value in the match.
      EXPECT_EQ(norvel_core::render_template(config->message.template_, *match), "rewritten: [a] + [b]");
      return;
    }
  }
  ADD_FAILURE() << "no match";
}

// The loader's view of a text: every document compiled in order, sharing the global maps.
TEST(RuleDocument, EachDocumentOfATextCompilesOrFailsOnItsOwn) {
  const std::string text = kHead + "---\nlanguage: JavaScript\nrule: {regex: x}\n---\n" + kHead + "severity: loud\n";
  const auto globals = std::make_shared<norvel_config::GlobalUtils>();
  const auto params = std::make_shared<norvel_config::GlobalParamUtils>();
  std::vector<std::string> got;
  for (const auto& document : platform::yaml::read_yaml_documents(text)) {
    ASSERT_TRUE(document);
    // A failure is recorded like a success and the loop goes on, so the third document is still
    // compiled after the second is refused.
    auto config = build_rule_document(*document, globals, params);
    got.push_back(config ? "ok" : fmt::format("{}", fmt::join(platform::chain(config.error()).messages(), " / ")));
  }
  // Stops before the indexing below could run past the end.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "ok");
  EXPECT_EQ(got[1], kKinds);
  EXPECT_EQ(got[2],
            "Fail to parse yaml as RuleConfig / severity: unknown variant `loud`, expected one of `off`, `hint`, "
            "`info`, `warning`, `error` at line 9 column 11");
}

}  // namespace

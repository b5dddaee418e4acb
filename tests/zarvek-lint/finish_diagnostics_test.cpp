// Finishing findings: the fixed order, duplicates, and the per-path configuration (files and
// ignore globs, overrides, languages, configured severities) applied finding by finding.
#include "zarvek-lint/finish_diagnostics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "support/test_catalog.hpp"
#include "zarvek-core/report/lint_report.hpp"

namespace {

using namespace zarvek_lint;
using config_tests::catalog;
using config_tests::config_of;
using zarvek_core::Diagnostic;
using zarvek_core::DiagnosticSeverity;

// Pins how a raw list of findings becomes the reported one: the configuration drops findings or
// replaces their severity by path, what remains is sorted, and exact duplicates go. finding()
// gives a one-byte range and a fixed message, so two calls with the same arguments make equal
// findings. The table test resolves a TOML text against the test catalog, finishes the findings
// and compares them through summary(), which leaves out positions and messages. The later tests
// look at what summary() hides: order among equal keys, equality of whole findings, and the memo
// kept in the filter.
Diagnostic finding(std::string path, std::string rule, DiagnosticSeverity severity = DiagnosticSeverity::Error,
                   std::uint64_t start = 0) {
  Diagnostic made;
  made.path = std::move(path);
  made.rule = std::move(rule);
  made.severity = severity;
  made.start = start;
  made.end = start + 1;
  made.message = "m";
  return made;
}

// "path rule severity" per finding.
std::vector<std::string> summary(const std::vector<Diagnostic>& findings) {
  std::vector<std::string> out;
  for (const Diagnostic& made : findings) {
    out.push_back(made.path + " " + made.rule + " " + std::string(zarvek_core::severity_name(made.severity)));
  }
  return out;
}

// One row of the table. An empty toml resolves to the catalog's defaults, and expected is written
// in finished order, which can differ from the order of findings.
struct FinishCase {
  std::string name;
  std::string toml;
  // Place of the working folder below the root, put in front of a finding's path before globs are
  // matched. With "src", tests/a.py is matched as src/tests/a.py, while the reported path stays as
  // it was given.
  std::optional<std::string> prefix;
  std::vector<Diagnostic> findings;
  std::vector<std::string> expected;
};

TEST(FinishDiagnostics, KeepsTheFindingsWhoseRuleAppliesToTheirPath) {
  const auto W = DiagnosticSeverity::Warning;
  // In the row on codes and aliases, ZVSTRUC001 belongs to file-size, so the severity set for
  // no-utils leaves that warning alone. utils-module stands for no-utils: it turns to info under
  // src/ and is dropped under lib/, and both keep the name the producer wrote.
  const std::vector<FinishCase> cases = {
      {"a rule the catalog does not know is kept as it is",
       "",
       std::nullopt,
       {finding("x.py", "extra-rule", W)},
       {"x.py extra-rule warning"}},
      {"the rule's ignore globs and files drop findings",
       "",
       std::nullopt,
       {finding("a/b.lock", "file-size"), finding("lib/a.py", "no-utils"), finding("src/a.py", "no-utils"),
        finding("gen/x.py", "file-size")},
       {"src/a.py no-utils error"}},
      {"an inactive rule's findings are dropped",
       "ignore = [\"file-size\"]",
       std::nullopt,
       {finding("a.py", "file-size")},
       {}},
      {"an override that turns a rule off for a path drops it there only",
       "[[overrides]]\nfiles = [\"tests/**\"]\nignore = [\"file-size\"]",
       std::nullopt,
       {finding("tests/a.py", "file-size"), finding("lib/a.py", "file-size")},
       {"lib/a.py file-size error"}},
      {"a configured severity replaces the producer's",
       "[rules.file-size]\nseverity = \"warning\"",
       std::nullopt,
       {finding("a.py", "file-size", DiagnosticSeverity::Error)},
       {"a.py file-size warning"}},
      {"an override's severity for the path wins",
       "[[overrides]]\nfiles = [\"src/\"]\nseverity = { file-size = \"info\" }",
       std::nullopt,
       {finding("src/a.py", "file-size"), finding("lib/a.py", "file-size")},
       {"lib/a.py file-size error", "src/a.py file-size info"}},
      {"without a configured severity the producer's stays",
       "",
       std::nullopt,
       {finding("a.py", "log-print", DiagnosticSeverity::Hint)},
       {"a.py log-print hint"}},
      {"codes and aliases reach the rule through its id",
       "[rules.no-utils]\nseverity = \"info\"",
       std::nullopt,
       {finding("src/a.py", "ZVSTRUC001", W), finding("src/b.py", "utils-module"), finding("lib/b.py", "utils-module")},
       {"src/a.py ZVSTRUC001 warning", "src/b.py utils-module info"}},
      {"languages: a path of another language or of none keeps only io-error",
       "languages = [\"python\"]",
       std::nullopt,
       {finding("a.ts", "file-size"), finding("README", "file-size"), finding("a.py", "file-size"),
        finding("missing", "io-error")},
       {"a.py file-size error", "missing io-error error"}},
      {"io-error follows its own path rules and severity",
       "[[overrides]]\nfiles = [\"vendor/\"]\nseverity = { io-error = \"warning\" }\n"
       "[[overrides]]\nfiles = [\"gone/\"]\nignore = [\"io-error\"]",
       std::nullopt,
       {finding("vendor/x", "io-error"), finding("gone/x", "io-error"), finding("x", "io-error")},
       {"vendor/x io-error warning", "x io-error error"}},
      {"below the root the globs see the working folder's place in front of the path",
       "[[overrides]]\nfiles = [\"src/tests/**\"]\nignore = [\"file-size\"]",
       "src",
       {finding("lib/a.py", "no-utils"), finding("tests/a.py", "file-size")},
       {"lib/a.py no-utils error"}},
      {"a path that climbs out of the working folder and back is read as the file it names",
       "[[overrides]]\nfiles = [\"src/tests/**\"]\nignore = [\"file-size\"]",
       "lib",
       {finding("../src/tests/a.py", "file-size"), finding("../src/a.py", "file-size")},
       {"../src/a.py file-size error"}},
  };
  for (const FinishCase& c : cases) {
    auto rules = zarvek_config::resolve_rules(config_of(c.toml), catalog());
    // Reading *rules after a failed resolve would be undefined, so a bad row ends the whole test
    // here, whereas a wrong result below lets the remaining rows run.
    ASSERT_TRUE(rules.has_value()) << c.name << "\n" << rules.error().display();
    // The filter is made anew for each row, so rules remembered for a path under one configuration
    // cannot answer for the next.
    const auto finished =
        finish_diagnostics(c.findings, FindingFilter{std::nullopt, *rules, PathFrame{c.prefix, {}, {}}});
    EXPECT_EQ(summary(finished), c.expected) << c.name;
  }
}

TEST(FinishDiagnostics, SortsStablyByPathStartAndRuleAtEverySize) {
  auto rules = zarvek_config::resolve_rules(config_of(""), catalog());
  ASSERT_TRUE(rules.has_value());
  for (const std::size_t count : {std::size_t{20}, std::size_t{21}, std::size_t{57}}) {
    std::vector<Diagnostic> findings;
    // Unknown rules, so that the filter keeps everything: only the order is under test.
    for (std::size_t i = 0; i < count; ++i) {
      // The three cycles make equal keys on purpose. With count 20, i = 1 and i = 11 both give
      // a.py, r1 and start 4, so they must come out in that order.
      Diagnostic made =
          finding(i % 3 == 0 ? "b.py" : "a.py", i % 2 == 0 ? "r2" : "r1", DiagnosticSeverity::Error, (count - i) % 5);
      made.message = std::to_string(i);  // tells equal keys apart, and none is a duplicate
      findings.push_back(made);
    }
    // The reference order comes from the standard stable sort, which leaves findings with equal
    // keys in input order.
    std::vector<Diagnostic> expected = findings;
    std::stable_sort(expected.begin(), expected.end(), [](const Diagnostic& a, const Diagnostic& b) {
      // Path decides first, then start, then rule: a.py at 4 precedes b.py at 0. Severity and
      // message take no part.
      return std::tie(a.path, a.start, a.rule) < std::tie(b.path, b.start, b.rule);
    });
    // Whole findings are compared, message included, so two swapped findings with equal keys would
    // show.
    EXPECT_EQ(finish_diagnostics(findings, FindingFilter{std::nullopt, *rules, PathFrame{}}), expected) << count;
  }
}

TEST(FinishDiagnostics, RemovesOnlyFindingsEqualInEveryField) {
  auto rules = zarvek_config::resolve_rules(config_of(""), catalog());
  ASSERT_TRUE(rules.has_value());
  Diagnostic first = finding("a.py", "file-size");
  Diagnostic other_message = first;
  other_message.message = "other";
  // All three share path, start and rule, so sorting leaves the two equal ones apart with the
  // other message between them. Comparing neighbours by sort key order alone would not bring them
  // together.
  const auto finished = finish_diagnostics({first, other_message, first}, FindingFilter{std::nullopt, *rules, {}});
  ASSERT_EQ(finished.size(), 2u);
  EXPECT_EQ(finished[0].message, "m");
  EXPECT_EQ(finished[1].message, "other");
}

TEST(FinishDiagnostics, RemembersTheRulesOfTheLastPath) {
  auto rules = zarvek_config::resolve_rules(config_of("[rules.file-size]\nseverity = \"info\""), catalog());
  ASSERT_TRUE(rules.has_value());
  // Kept in a variable because the calls below change its memo, which the test then reads.
  FindingFilter filter{std::nullopt, *rules, PathFrame{}};
  // Starts as an error, so the info severity seen below can only come from the configuration.
  Diagnostic made = finding("src/a.py", "file-size");
  // The call does two things: it answers whether the finding stays, and it writes the configured
  // severity into it.
  EXPECT_TRUE(rule_applies_to_file(filter, made));
  EXPECT_EQ(made.severity, DiagnosticSeverity::Info);
  ASSERT_TRUE(filter.memo.has_value());
  EXPECT_EQ(filter.memo->first, "src/a.py");
  // io-error neither reads nor replaces the memo
  Diagnostic io = finding("elsewhere", "io-error");
  EXPECT_TRUE(rule_applies_to_file(filter, io));
  EXPECT_EQ(filter.memo->first, "src/a.py");
}

}  // namespace

// Findings: severity names of structural findings, the listing orders and de-duplication.
#include "zarvek-core/diagnostic.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zarvek_core;

// Findings are built by hand, passed through the severity, sorting and de-duplication functions,
// and compared as short strings. The sorts and the de-duplication change the vector they are
// given, so a test renders it only afterwards. The rendered form is `path:start:rule:message`. It
// leaves out the end and the severity, so findings that differ only there print alike and must be
// told apart by their count or by a direct look at the field.
Diagnostic finding(std::string path, std::uint64_t start, std::string rule, std::string message = "m",
                   std::uint64_t end = 9) {
  Diagnostic d;
  d.path = std::move(path);
  d.rule = std::move(rule);
  d.severity = DiagnosticSeverity::Error;
  d.start = start;
  d.end = end;
  d.message = std::move(message);
  return d;
}

std::vector<std::string> messages(const std::vector<Diagnostic>& findings) {
  std::vector<std::string> out;
  for (const auto& d : findings) out.push_back(d.path + ":" + std::to_string(d.start) + ":" + d.rule + ":" + d.message);
  return out;
}

TEST(DiagnosticSeverity, FromFindingName) {
  // Names match exactly: `Error` with a capital, the empty name and `off` all fall back to Hint,
  // the lowest severity asserted here.
  const std::pair<const char*, DiagnosticSeverity> cases[] = {
      {"info", DiagnosticSeverity::Info},   {"warning", DiagnosticSeverity::Warning},
      {"error", DiagnosticSeverity::Error}, {"hint", DiagnosticSeverity::Hint},
      {"Error", DiagnosticSeverity::Hint},  {"", DiagnosticSeverity::Hint},
      {"off", DiagnosticSeverity::Hint},
  };
  for (const auto& [name, severity] : cases) EXPECT_EQ(severity_of_finding_name(name), severity) << name;
  // Severities are compared with `<`, so the order of the enumerators matters and not just their
  // names.
  EXPECT_LT(DiagnosticSeverity::Hint, DiagnosticSeverity::Info);
  EXPECT_LT(DiagnosticSeverity::Warning, DiagnosticSeverity::Error);
}

TEST(Diagnostic, FileLevelFindingHasFirstPositions) {
  // Offsets count from 0 but lines and columns from 1, so the empty range at the start of a file
  // is 0 to 0 in bytes and 1:1 in positions.
  const Diagnostic d = file_level_diagnostic("a.py", "no-utils", DiagnosticSeverity::Warning, "text");
  EXPECT_EQ(d.start, 0u);
  EXPECT_EQ(d.end, 0u);
  EXPECT_EQ(d.line, 1u);
  EXPECT_EQ(d.column, 1u);
  EXPECT_EQ(d.end_line, 1u);
  EXPECT_EQ(d.end_column, 1u);
  EXPECT_TRUE(d.file_level);
  EXPECT_EQ(d.severity, DiagnosticSeverity::Warning);
}

TEST(Diagnostic, SortsArePathStartRuleAndStable) {
  // Paths sort by unsigned byte: `A.py` comes before `a.py`, and the path starting with byte C3
  // comes last, where a signed comparison would put it first. `first` and `second` tie on path,
  // start and rule, so only a stable sort is sure to keep their order.
  std::vector<Diagnostic> findings{finding("b.py", 0, "r"),          finding("a.py", 5, "z"),
                                   finding("a.py", 5, "a", "first"), finding("a.py", 5, "a", "second"),
                                   finding("a.py", 0, "z"),          finding("A.py", 7, "r"),
                                   finding("\xC3\xA9.py", 0, "r")};
  sort_by_path_start_and_rule(findings);
  EXPECT_EQ(messages(findings),
            (std::vector<std::string>{"A.py:7:r:m", "a.py:0:z:m", "a.py:5:a:first", "a.py:5:a:second", "a.py:5:z:m",
                                      "b.py:0:r:m", "\xC3\xA9.py:0:r:m"}));

  // `native` stands before `x` and `y` in the input but has the later rule at the same start, so
  // it must move behind them, while `x` and `y` keep their order.
  std::vector<Diagnostic> one_file{finding("f", 5, "b"), finding("f", 0, "z", "native"), finding("f", 5, "a"),
                                   finding("f", 0, "a", "x"), finding("f", 0, "a", "y")};
  sort_by_start_and_rule(one_file);
  EXPECT_EQ(messages(one_file), (std::vector<std::string>{"f:0:a:x", "f:0:a:y", "f:0:z:native", "f:5:a:m", "f:5:b:m"}));
}

TEST(Diagnostic, DedupTable) {
  struct Case {
    const char* name;
    std::vector<Diagnostic> input;
    std::vector<std::string> kept;
  };
  // Ends at 4 where `finding` gives 9 by default; everything else is equal.
  Diagnostic other_end = finding("a", 1, "r");
  other_end.end = 4;
  Diagnostic other_severity = finding("a", 1, "r");
  other_severity.severity = DiagnosticSeverity::Hint;
  const Case cases[] = {
      {"empty", {}, {}},
      {"two equal findings leave one", {finding("a", 1, "r"), finding("a", 1, "r")}, {"a:1:r:m"}},
      {"three equal leave one", {finding("a", 1, "r"), finding("a", 1, "r"), finding("a", 1, "r")}, {"a:1:r:m"}},
      {"different messages both kept", {finding("a", 1, "r", "x"), finding("a", 1, "r", "y")}, {"a:1:r:x", "a:1:r:y"}},
      {"a repeat after a different message is still dropped",
       {finding("a", 1, "r", "x"), finding("a", 1, "r", "y"), finding("a", 1, "r", "x")},
       {"a:1:r:x", "a:1:r:y"}},
      {"different range kept", {finding("a", 1, "r"), other_end}, {"a:1:r:m", "a:1:r:m"}},
      {"different severity kept", {finding("a", 1, "r"), other_severity}, {"a:1:r:m", "a:1:r:m"}},
      {"other rule, start or path kept",
       {finding("a", 1, "r"), finding("a", 1, "s"), finding("a", 2, "s"), finding("b", 2, "s")},
       {"a:1:r:m", "a:1:s:m", "a:2:s:m", "b:2:s:m"}},
  };
  for (const auto& c : cases) {
    auto findings = c.input;
    dedup_diagnostics(findings);
    EXPECT_EQ(messages(findings), c.kept) << c.name;
  }
  // A group of many findings at one place and rule is searched by hash: repeats anywhere in it
  // go, findings that differ in one field stay, in their order, and the next group starts afresh.
  std::vector<Diagnostic> many;
  std::vector<std::string> kept;
  // Each round adds 20 distinct findings: `i % 10` gives the message and `i / 10` the end, so i =
  // 3 and i = 13 share `m3` but end at 0 and 1. Rounds two and three only repeat the first, so 60
  // findings shrink to 20, and the pair under rule `s` adds one more, which makes 21.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 20; ++i) {
      Diagnostic one = finding("a", 1, "r", fmt::format("m{}", i % 10));
      one.end = static_cast<std::uint64_t>(i / 10);
      many.push_back(one);
      if (round == 0) kept.push_back(fmt::format("a:1:r:m{}", i % 10));
    }
  }
  many.push_back(finding("a", 1, "s", "m0"));
  many.push_back(finding("a", 1, "s", "m0"));
  kept.push_back("a:1:s:m0");
  dedup_diagnostics(many);
  EXPECT_EQ(messages(many), kept);
  ASSERT_EQ(many.size(), 21u);
  // The strings at 0 and 10 are both `a:1:r:m0`, so the end has to show that the finding at 10 is
  // the one built with i = 10.
  EXPECT_EQ(many[10].end, 1u);
  // the kept duplicate-free list holds the same objects, not copies with lost fields
  std::vector<Diagnostic> findings{finding("a", 1, "r"), other_end, finding("a", 1, "r")};
  dedup_diagnostics(findings);
  ASSERT_EQ(findings.size(), 2u);
  EXPECT_EQ(findings[1], other_end);
}

}  // namespace

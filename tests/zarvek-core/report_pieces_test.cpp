// The report pieces: JSON entries with their separators and escapes, the text line of a
// finding, GitHub workflow escaping and the statistics rows.
#include "zarvek-core/report/json_entries.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zarvek-core/report/diagnostic_line.hpp"
#include "zarvek-core/report/rule_statistics.hpp"
#include "zarvek-core/report/workflow_escape.hpp"

namespace {

using namespace zarvek_core;

// Opens an object, lets `write` add members, closes it.
template <class Write>
std::string object_of(Write&& write) {
  // Declared before the writers built on it, so it outlives them both.
  std::string out;
  platform::StringWriter writer(out);
  platform::json::JsonWriter json(writer);
  json.begin_object();
  write(json);
  json.end_object();
  // The lambdas discard the result of every entry they write, so this status is where a failed
  // write shows. It is EXPECT and not ASSERT because ASSERT leaves with a bare return, which a
  // function returning a string cannot have.
  EXPECT_TRUE(json.status());
  return out;
}

Diagnostic finding(std::string path, std::string rule, DiagnosticSeverity severity, std::string message) {
  Diagnostic d;
  d.path = std::move(path);
  d.rule = std::move(rule);
  d.severity = severity;
  d.start = 10;
  d.end = 12;
  d.line = 3;
  d.column = 4;
  d.end_line = 3;
  d.end_column = 6;
  d.message = std::move(message);
  return d;
}

TEST(JsonEntries, WriteOneMemberEach) {
  EXPECT_EQ(object_of([](platform::json::JsonWriter& json) {
              (void)write_json_schema_version(json);
              (void)write_json_str_entry(json, "a", "b");
            }),
            R"({"schema_version":1,"a":"b"})");
  EXPECT_EQ(object_of([](platform::json::JsonWriter& json) {
              (void)write_json_opt_str_entry(json, "fix", std::nullopt);
              (void)write_json_opt_str_entry(json, "code", "ZV001");
              (void)write_json_string_entry(json, "s", std::string("\x01\té"));
              (void)write_json_u64_entry(json, "n", 18446744073709551615u);
            }),
            "{\"fix\":null,\"code\":\"ZV001\",\"s\":\"\\u0001\\té\",\"n\":18446744073709551615}");
  // A member that follows a nested object or array still needs its comma, and an empty list is
  // written as [] and keeps its name.
  EXPECT_EQ(object_of([](platform::json::JsonWriter& json) {
              (void)write_json_position_entry(json, "start", JsonPosition{7, 2, 3});
              (void)write_json_str_list_entry(json, "tags", std::vector<std::string>{"x", "y"});
              (void)write_json_str_list_entry(json, "aliases", std::vector<std::string>{});
            }),
            R"({"start":{"offset":7,"line":2,"column":3},"tags":["x","y"],"aliases":[]})");
}

TEST(JsonEntries, RunIssuesLeaveAbsentMembersOut) {
  // The braces fill kind, extension, path and message in that order. An absent extension or path
  // drops the whole member, where the optional string entry above writes null.
  const std::vector<RunIssue> issues = {
      RunIssue{RunIssueKind::Read, std::nullopt, "src/a.py", "Permission denied (os error 13)"},
      RunIssue{RunIssueKind::Extension, "lint-js", std::nullopt, "exited"},
      RunIssue{RunIssueKind::Read, std::nullopt, std::nullopt, "alone"},
  };
  const std::string written =
      object_of([&](platform::json::JsonWriter& json) { (void)write_json_run_issues(json, issues); });
  EXPECT_EQ(written,
            "{\"errors\":[{\"kind\":\"read\",\"path\":\"src/a.py\",\"message\":\"Permission denied (os error 13)\"},"
            "{\"kind\":\"extension\",\"extension\":\"lint-js\",\"message\":\"exited\"},"
            "{\"kind\":\"read\",\"message\":\"alone\"}]}");
  // With no issues the member is still there, as an empty array.
  const std::string none = object_of([](platform::json::JsonWriter& json) { (void)write_json_run_issues(json, {}); });
  EXPECT_EQ(none, "{\"errors\":[]}");
}

TEST(DiagnosticLine, WithAndWithoutPath) {
  struct Case {
    Diagnostic diagnostic;
    std::string expected;
  };
  // Starts from the helper's 3:4, so line and column are set to 1 by hand to get the expected
  // `1:1`.
  Diagnostic file_level = finding("src/a.py", "no-utils", DiagnosticSeverity::Error, "Move it");
  file_level.file_level = true;
  file_level.line = 1;
  file_level.column = 1;
  const std::vector<Case> cases = {
      // one finding is one line, whatever its path and message hold
      {finding("a.py", "r", DiagnosticSeverity::Warning, "two\nlines"), "a.py:3:4: warning [r] two\\nlines"},
      {finding("b\x1b[2J.py", "r", DiagnosticSeverity::Warning, "\x1b]8;;x\x07"),
       "b\\u{1b}[2J.py:3:4: warning [r] \\u{1b}]8;;x\\u{7}"},
      {file_level, "src/a.py:1:1: error [no-utils] Move it"},
      {finding("", "r", DiagnosticSeverity::Hint, "m"), "(change): hint [r] m"},
      {finding("b.ts", "r", DiagnosticSeverity::Info, ""), "b.ts:3:4: info [r] "},
  };
  for (const Case& c : cases) EXPECT_EQ(display_diagnostic_line(c.diagnostic), c.expected);
}

TEST(WorkflowEscape, DataAndProperties) {
  const std::string text = "50%, done:\r\n";
  EXPECT_EQ(escape_workflow_value(text, false), "50%25, done:%0D%0A");
  // Property values are delimited by commas and colons in a workflow command, so these are escaped
  // here and left alone in the data form above.
  EXPECT_EQ(escape_workflow_value(text, true), "50%25%2C done%3A%0D%0A");
  // A percent sign that already looks like an escape is escaped too, so `%0A` in the input decodes
  // back to those three characters and not to a line break.
  EXPECT_EQ(escape_workflow_value("%0A::x", false), "%250A::x");
  EXPECT_EQ(escape_workflow_value("", true), "");
}

TEST(RuleStatistics, CountDescendingThenRuleId) {
  std::vector<Diagnostic> findings;
  // Rules a and b both occur three times, with b met first, so a leading the rows shows that the
  // id breaks the tie.
  for (const char* rule : {"b", "a", "c", "b", "a", "b", "a"}) {
    findings.push_back(finding("x.py", rule, DiagnosticSeverity::Error, "m"));
  }
  // Rule b is described twice and the later code, ZV012, is the one reported. Rule c has no
  // descriptor, so its row has a count but no code.
  const std::vector<RuleDescriptor> rules = {
      {"a", "ZV010", "", DiagnosticSeverity::Error},
      {"b", "ZV011", "", DiagnosticSeverity::Error},
      {"b", "ZV012", "", DiagnosticSeverity::Error},
  };
  EXPECT_EQ(rule_statistics(findings, rules),
            (std::vector<RuleCount>{{"a", "ZV010", 3}, {"b", "ZV012", 3}, {"c", std::nullopt, 1}}));
  // Rules without findings get no row, not a row with zero.
  EXPECT_TRUE(rule_statistics({}, rules).empty());
}

// Many rules with equal counts come out in id order whatever the hash map's order.
TEST(RuleStatistics, LargeTablesAreOrderedByIdWithinACount) {
  std::vector<Diagnostic> findings;
  // Added from r99 down to r0, so rows left in order of arrival would fail the check below.
  for (int i = 99; i >= 0; --i)
    findings.push_back(finding("x.py", fmt::format("r{}", i), DiagnosticSeverity::Hint, ""));
  // A second r50 makes 101 findings in 100 rows and lifts r50 to the top with a count of 2.
  findings.push_back(finding("x.py", "r50", DiagnosticSeverity::Hint, ""));
  const std::vector<RuleCount> rows = rule_statistics(findings, {});
  ASSERT_EQ(rows.size(), 100u);
  EXPECT_EQ(rows[0], (RuleCount{"r50", std::nullopt, 2}));
  // Starts at 2 because row 0 is r50, placed by its count and not by its id. Ids compare as
  // strings, so r10 comes before r2, and the strict comparison also rules out a repeated id.
  for (std::size_t i = 2; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].rule, rows[i].rule);
}

}  // namespace

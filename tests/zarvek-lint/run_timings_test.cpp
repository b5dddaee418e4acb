// The `--timings` lines: number formats, column widths, the order of the rule table, and the
// sum of an extension's phases.
#include "zarvek-lint/run_timings.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zarvek_lint;

// The lines as standard error shows them, each followed by its line feed.
std::string written(const std::vector<std::string>& lines) {
  // Joins the lines into one string, so a table is compared in full, including the number and
  // order of its lines.
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}
// The overload for functions that return a single line, so both kinds fit the same table of cases.
std::string written(const std::string& line) { return line + "\n"; }

using namespace std::chrono_literals;
using zarvek_core::RuleTiming;
using zarvek_core::TimingKind;

// Starts each expected rule table, including the one without rows, so a change to the header's
// wording is made once here.
const std::string kHeader =
    "[timing] rules: CPU time summed over all threads, so it can exceed the wall time; for norvel rules only the "
    "matching, not the parse the rules share\n";

TEST(RuleTimings, RowsByTimeThenNameWithFixedColumns) {
  struct Case {
    const char* name;
    std::vector<RuleTiming> rows;
    std::string expected;
  };
  // Times are given in nanoseconds and shown in milliseconds with two decimals: 1'500'000 becomes
  // 1.50, and 10 becomes 0.00 but keeps its row. Ids are padded to 24 columns and a space; the
  // 30-character id is not cut but shifts the rest of its line to the right.
  const Case cases[] = {
      {"no rows still print the header", {}, kHeader},
      {"one and a half milliseconds on three files",
       {{"no-utils", 1'500'000, 3, TimingKind::Native}},
       kHeader + "[timing] rule no-utils                 native            1.50 ms       3 files\n"},
      {"largest first, equal times by name",
       {{"b-rule", 10, 1, TimingKind::Syntax},
        {"suppression-comments", 2'000'000, 4, TimingKind::Suppressions},
        {"a-rule", 10, 2, TimingKind::Native}},
       kHeader + "[timing] rule suppression-comments     suppressions      2.00 ms       4 files\n" +
           "[timing] rule a-rule                   native            0.00 ms       2 files\n" +
           "[timing] rule b-rule                   syntax            0.00 ms       1 files\n"},
      {"a long id pushes the rest of its line",
       {{"a-rule-id-of-thirty-characters", 123'456'789'000, 1'234'567, TimingKind::Native}},
       kHeader + "[timing] rule a-rule-id-of-thirty-characters native       123456.79 ms 1234567 files\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(written(rule_timings_lines(c.rows)), c.expected) << c.name;
}

TEST(RunTimings, OtherLines) {
  struct Case {
    const char* name;
    std::string line;
    std::string expected;
  };
  // The last two counts are bytes, shown in millions with one decimal. 1'250'000 is exactly 1.25
  // and is expected as 1.2, not 1.3, and 2'049'999 gives 2.0.
  ScanCounts counts{7, 3, 2, 1, 0, 5, 1'250'000, 2'049'999};
  // Each line is already formatted when the table is built, so the loop only compares text. The
  // extension's total is the sum of its phases: 1.5 + 2250 + 0.999999 = 2252.499999 ms, shown as
  // 2252.50. Phases that took no time are still printed, as 0.00.
  const Case cases[] = {
      {"scan counters", written(scan_counters_lines(counts)),
       "[timing] prefilter: parsed 7 files, skipped 3\n"
       "[timing] regions: 2 files, 1 fallbacks, 0 suspect, parsed 1.2 of 2.0 MB; 5 files matched skipping subtrees\n"},
      {"a run over no files", written(scan_counters_lines({})),
       "[timing] prefilter: parsed 0 files, skipped 0\n"
       "[timing] regions: 0 files, 0 fallbacks, 0 suspect, parsed 0.0 of 0.0 MB; 0 files matched skipping subtrees\n"},
      {"suppression comments", written(comment_parse_line({3, 2, 1'250'000, 9'100'000})),
       "[timing] suppression comments: 3 files parsed, 2 by regions, parsed 1.2 of 9.1 MB\n"},
      {"cache", written(cache_counts_line(12, 0)), "[timing] cache: 12 hits, 0 misses\n"},
      {"an extension that ran", written(extension_timings_line("node ext.js", {1500us, 2s + 250ms, 999'999ns})),
       "[timing] extension `node ext.js`: start 1.50 ms, lint 2250.00 ms, shutdown 1.00 ms, total 2252.50 ms\n"},
      {"an extension whose start failed", written(extension_timings_line("rule-id", {3ms, 0ns, 0ns})),
       "[timing] extension `rule-id`: start 3.00 ms, lint 0.00 ms, shutdown 0.00 ms, total 3.00 ms\n"},
      {"total", written(run_total_line(1234567ns, 0, 0)), "[timing] total 1.23 ms, 0 files, 0 diagnostics\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.line, c.expected) << c.name;
}

}  // namespace

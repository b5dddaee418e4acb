// The `--timings` lines and their templates.
#include "zarvek-lint/run_timings.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "platform/reader/messages.hpp"
#include "zarvek-project/error_output.hpp"

namespace zarvek_lint {

namespace {

// Divides as floating point, so a phase shorter than a millisecond still shows: 250,000 ns gives
// 0.25, where a whole-number conversion would give 0.
double milliseconds(std::chrono::nanoseconds duration) { return static_cast<double>(duration.count()) / 1e6; }

// Decimal megabytes, not units of 1,048,576 bytes: 1,572,864 bytes give 1.572864, shown as "1.6",
// and 40,000 bytes show as "0.0".
double megabytes(std::uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

}  // namespace

std::vector<std::string> scan_counters_lines(const ScanCounts& counts) {
  // The counters share one integer type and fill the placeholders by position, so the compiler
  // would not notice two of them swapped. `subtree_skipping` is printed last although the struct
  // holds it before the byte counters.
  return {fmt::format("[timing] prefilter: parsed {} files, skipped {}", counts.parsed, counts.skipped),
          fmt::format("[timing] regions: {} files, {} fallbacks, {} suspect, parsed {:.1f} of {:.1f} MB; {} files "
                      "matched skipping subtrees",
                      counts.region_files, counts.region_fallbacks, counts.suspect, megabytes(counts.bytes_parsed),
                      megabytes(counts.bytes_passed), counts.subtree_skipping)};
}

std::string comment_parse_line(const CommentParseCounts& counts) {
  // Both byte counts are scaled alike, so they compare directly: 1,500,000 of 12,000,000 bytes
  // reads "parsed 1.5 of 12.0 MB".
  return fmt::format("[timing] suppression comments: {} files parsed, {} by regions, parsed {:.1f} of {:.1f} MB",
                     counts.files, counts.region_files, megabytes(counts.bytes_parsed), megabytes(counts.file_bytes));
}

std::string cache_counts_line(std::uint64_t hits, std::uint64_t misses) {
  // Prints plain counts and no hit rate, so a run without any lookup needs no guard against
  // dividing by zero.
  return fmt::format("[timing] cache: {} hits, {} misses", hits, misses);
}

std::string extension_timings_line(std::string_view name, const ExtensionTimes& times) {
  // Summed in nanoseconds before rounding, so the total may differ from the sum of the shown
  // figures: three phases of 1.004 ms show as 1.00 each, with a total of 3.01.
  const auto total = times.start + times.lint + times.shutdown;
  return fmt::format("[timing] extension `{}`: start {:.2f} ms, lint {:.2f} ms, shutdown {:.2f} ms, total {:.2f} ms",
                     platform::reader::escaped(name), milliseconds(times.start), milliseconds(times.lint),
                     milliseconds(times.shutdown), milliseconds(total));
}

std::vector<std::string> rule_timings_lines(std::vector<zarvek_core::RuleTiming> timings) {
  // `timings` is this function's own copy, so sorting it in place leaves the caller's order alone.
  // Rows equal in both time and name keep the order they came in.
  std::stable_sort(timings.begin(), timings.end(), [](const auto& a, const auto& b) {
    if (a.nanos != b.nanos) return a.nanos > b.nanos;
    return a.name < b.name;
  });
  // The header is there even when `timings` is empty, so the result has at least one line.
  std::vector<std::string> lines{
      "[timing] rules: CPU time summed over all threads, so it can exceed the wall time; for norvel rules only the "
      "matching, not the parse the rules share"};
  for (const auto& timing : timings) {
    // The widths are minimums: a name longer than 24 characters is not cut but pushes the rest of
    // its row to the right. 2,500,000 ns fill the time column as "2.50" after five spaces.
    lines.push_back(fmt::format("[timing] rule {:<24} {:<12} {:>9.2f} ms {:>7} files",
                                platform::reader::one_line(timing.name), zarvek_core::timing_kind_name(timing.kind),
                                static_cast<double>(timing.nanos) / 1e6, timing.files));
  }
  return lines;
}

std::string run_total_line(std::chrono::nanoseconds elapsed, std::uint64_t files, std::uint64_t diagnostics) {
  return fmt::format("[timing] total {:.2f} ms, {} files, {} diagnostics", milliseconds(elapsed), files, diagnostics);
}

void print_scan_counters(const ScanCounts& counts) { zarvek_project::print_lines(scan_counters_lines(counts)); }

void print_comment_parse(const CommentParseCounts& counts) { zarvek_project::print_line(comment_parse_line(counts)); }

void print_cache_counts(std::uint64_t hits, std::uint64_t misses) {
  zarvek_project::print_line(cache_counts_line(hits, misses));
}

void print_extension_timings(std::string_view name, const ExtensionTimes& times) {
  zarvek_project::print_line(extension_timings_line(name, times));
}

void print_rule_timings(std::vector<zarvek_core::RuleTiming> timings) {
  // Moves the list on, since the callee takes it by value to sort it and nothing here reads it
  // afterwards.
  zarvek_project::print_lines(rule_timings_lines(std::move(timings)));
}

void print_run_total(std::chrono::nanoseconds elapsed, std::uint64_t files, std::uint64_t diagnostics) {
  zarvek_project::print_line(run_total_line(elapsed, files, diagnostics));
}

}  // namespace zarvek_lint

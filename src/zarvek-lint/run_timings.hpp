// The `--timings` lines of a lint run on standard error, each beginning with "[timing] ":
// what the prefilter and the partial parses saved, what the suppression scan parsed, how the result cache answered,
// each extension's start, lint and shutdown times, the time of each rule, and the run's total. Called on the main
// thread after the work they measure; never fail.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zarvek-core/lint_engine.hpp"

namespace zarvek_lint {

// The counters of the run's structural rule set, read once after the linting.
struct ScanCounts {
  std::uint64_t parsed = 0;        // files parsed after the prefilter
  std::uint64_t skipped = 0;       // files the prefilter skipped
  std::uint64_t region_files = 0;  // files parsed by regions
  std::uint64_t region_fallbacks = 0;
  std::uint64_t suspect = 0;           // suspect texts
  std::uint64_t subtree_skipping = 0;  // files matched skipping subtrees
  std::uint64_t bytes_parsed = 0;
  std::uint64_t bytes_passed = 0;  // bytes of the files that passed the prefilter
};

// What the suppression scan had the grammar parse for comments, read once after the linting.
struct CommentParseCounts {
  std::uint64_t files = 0;         // files parsed for their comments
  std::uint64_t region_files = 0;  // of them, parsed only around their markers
  std::uint64_t bytes_parsed = 0;
  std::uint64_t file_bytes = 0;  // the size of those files
};

// The three phases of one extension run; a phase that did not happen is zero.
struct ExtensionTimes {
  std::chrono::nanoseconds start{0};     // spawn and "initialize"
  std::chrono::nanoseconds lint{0};      // up to the end of the last (or the failing) "lint/files"
  std::chrono::nanoseconds shutdown{0};  // "shutdown" and the end of the process
};

// The lines, each without its line feed.
std::vector<std::string> scan_counters_lines(const ScanCounts& counts);
std::string comment_parse_line(const CommentParseCounts& counts);
std::string cache_counts_line(std::uint64_t hits, std::uint64_t misses);
std::string extension_timings_line(std::string_view name, const ExtensionTimes& times);
// The header, then one row per timing: by time, largest first, equal times by name.
std::vector<std::string> rule_timings_lines(std::vector<zarvek_core::RuleTiming> timings);
std::string run_total_line(std::chrono::nanoseconds elapsed, std::uint64_t files, std::uint64_t diagnostics);

// Each writes its lines to standard error.
void print_scan_counters(const ScanCounts& counts);
void print_comment_parse(const CommentParseCounts& counts);
void print_cache_counts(std::uint64_t hits, std::uint64_t misses);
void print_extension_timings(std::string_view name, const ExtensionTimes& times);
void print_rule_timings(std::vector<zarvek_core::RuleTiming> timings);
void print_run_total(std::chrono::nanoseconds elapsed, std::uint64_t files, std::uint64_t diagnostics);

}  // namespace zarvek_lint

// `Diagnostic`: one finding, the record that every rule kind produces and that every report,
// the result cache, the language server and the exit code read; its severity; the order in
// which findings are listed and the removal of duplicates from that order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarvek_core {

// Later is more severe.
enum class DiagnosticSeverity { Hint, Info, Warning, Error };

// The severity of a structural finding's severity name: "info", "warning" and "error" map to
// their values, every other name (including "hint") to Hint.
DiagnosticSeverity severity_of_finding_name(std::string_view name);

// Owns all of its texts. Field order is the order in which the result cache writes them.
struct Diagnostic {
  std::string path;  // as the engine was given it; for read files the display path
  std::string rule;  // the id of the rule that made it
  DiagnosticSeverity severity = DiagnosticSeverity::Hint;
  std::uint64_t start = 0;   // byte offset of the first byte
  std::uint64_t end = 0;     // byte offset just past the last byte
  std::uint64_t line = 1;    // 1-based, of `start`
  std::uint64_t column = 1;  // 1-based, in characters (in bytes when the file is not UTF-8)
  std::uint64_t end_line = 1;
  std::uint64_t end_column = 1;
  bool file_level = false;  // about the file as a whole, not a range of it
  std::string message;

  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

// A finding about the whole file: offsets 0, every position 1, `file_level` set.
Diagnostic file_level_diagnostic(std::string path, std::string rule, DiagnosticSeverity severity, std::string message);

// Stable sort of one file's findings by start offset, then rule id (bytes): findings with
// equal keys keep the order in which they were made.
void sort_by_start_and_rule(std::vector<Diagnostic>& findings);

// Stable sort by path (bytes), then start offset, then rule id (bytes).
void sort_by_path_start_and_rule(std::vector<Diagnostic>& findings);

// Removes, from findings sorted by path, start and rule, each finding equal in every field to
// an earlier one of the same path, start and rule; the order of the rest is kept. Findings
// that differ only in message or range are all kept. Time linear in the number of findings,
// however many share one place.
void dedup_diagnostics(std::vector<Diagnostic>& findings);

}  // namespace zarvek_core

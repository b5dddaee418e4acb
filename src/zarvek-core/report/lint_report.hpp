// LintReport: what the lint command hands to the report writers, as borrowed views: the
// finished findings, the run issues, one descriptor per rule of the project's resolved rule
// set, and the program's version; and the names under which reports write severities.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "zarvek-core/diagnostic.hpp"
#include "zarvek-core/run_issue.hpp"

namespace zarvek_core {

struct RuleDescriptor {
  std::string id;
  std::string code;     // such as "ZV001"; may be empty
  std::string summary;  // one line; may be empty
  DiagnosticSeverity severity = DiagnosticSeverity::Warning;
};

struct LintReport {
  std::span<const Diagnostic> diagnostics;  // in the order in which they are reported
  std::span<const RunIssue> run_issues;
  std::span<const RuleDescriptor> rules;  // in the lint command's order
  std::string_view version;
};

// "hint", "info", "warning" or "error".
std::string_view severity_name(DiagnosticSeverity severity);

// The SARIF level: "note" for Hint and Info, "warning", "error".
std::string_view sarif_level(DiagnosticSeverity severity);

}  // namespace zarvek_core

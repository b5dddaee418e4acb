// The report names of severities.
#include "zarvek-core/report/lint_report.hpp"

namespace zarvek_core {

// Turns a severity into the fixed words that reports print, once by its own name and once as a
// SARIF level, where two severities share "note". A value outside the enumerators passes the
// switch and gets the mildest word.
std::string_view severity_name(DiagnosticSeverity severity) {
  switch (severity) {
    case DiagnosticSeverity::Hint: return "hint";
    case DiagnosticSeverity::Info: return "info";
    case DiagnosticSeverity::Warning: return "warning";
    case DiagnosticSeverity::Error: return "error";
  }
  return "hint";
}

std::string_view sarif_level(DiagnosticSeverity severity) {
  switch (severity) {
    case DiagnosticSeverity::Hint:
    case DiagnosticSeverity::Info: return "note";
    case DiagnosticSeverity::Warning: return "warning";
    case DiagnosticSeverity::Error: return "error";
  }
  return "note";
}

}  // namespace zarvek_core

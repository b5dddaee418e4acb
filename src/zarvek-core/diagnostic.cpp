// Severity names of structural findings, the listing order of findings and de-duplication.
#include "zarvek-core/diagnostic.hpp"

#include <algorithm>
#include <tuple>

namespace zarvek_core {

DiagnosticSeverity severity_of_finding_name(std::string_view name) {
  if (name == "info") return DiagnosticSeverity::Info;
  if (name == "warning") return DiagnosticSeverity::Warning;
  if (name == "error") return DiagnosticSeverity::Error;
  return DiagnosticSeverity::Hint;
}

Diagnostic file_level_diagnostic(std::string path, std::string rule, DiagnosticSeverity severity, std::string message) {
  Diagnostic finding;
  finding.path = std::move(path);
  finding.rule = std::move(rule);
  finding.severity = severity;
  finding.file_level = true;
  finding.message = std::move(message);
  return finding;
}

void sort_by_start_and_rule(std::vector<Diagnostic>& findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return std::tie(a.start, a.rule) < std::tie(b.start, b.rule);
  });
}

void sort_by_path_start_and_rule(std::vector<Diagnostic>& findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const Diagnostic& a, const Diagnostic& b) {
    return std::tie(a.path, a.start, a.rule) < std::tie(b.path, b.start, b.rule);
  });
}

void dedup_diagnostics(std::vector<Diagnostic>& findings) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < findings.size(); ++i) {
    bool duplicate = false;
    // findings of one (path, start, rule) are adjacent: look back only through those
    for (std::size_t j = kept; j > 0; --j) {
      const Diagnostic& earlier = findings[j - 1];
      const Diagnostic& current = findings[i];
      if (earlier.path != current.path || earlier.start != current.start || earlier.rule != current.rule) break;
      if (earlier == current) {
        duplicate = true;
        break;
      }
    }
    if (duplicate) continue;
    if (kept != i) findings[kept] = std::move(findings[i]);
    ++kept;
  }
  findings.erase(findings.begin() + static_cast<std::ptrdiff_t>(kept), findings.end());
}

}  // namespace zarvek_core

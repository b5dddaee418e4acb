// Severity names of structural findings, the listing order of findings and de-duplication.
#include "zarvek-core/diagnostic.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <tuple>
#include <unordered_set>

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

namespace {

bool same_place_and_rule(const Diagnostic& a, const Diagnostic& b) {
  return a.start == b.start && a.path == b.path && a.rule == b.rule;
}

// Groups up to this size are searched by looking back; larger ones by hash.
constexpr std::size_t kSmallGroup = 8;

// A hash over the fields in which findings of one path, start and rule can differ.
struct FindingHash {
  const std::vector<Diagnostic>* findings;
  std::size_t operator()(std::size_t at) const {
    const Diagnostic& finding = (*findings)[at];
    std::size_t hash = std::hash<std::string>{}(finding.message);
    for (const std::uint64_t field :
         {finding.end, finding.line, finding.column, finding.end_line, finding.end_column,
          static_cast<std::uint64_t>(finding.severity), static_cast<std::uint64_t>(finding.file_level)}) {
      hash = hash * 1099511628211u ^ std::hash<std::uint64_t>{}(field);
    }
    return hash;
  }
};

struct FindingEqual {
  const std::vector<Diagnostic>* findings;
  bool operator()(std::size_t a, std::size_t b) const { return (*findings)[a] == (*findings)[b]; }
};

using FindingSet = std::unordered_set<std::size_t, FindingHash, FindingEqual>;

}  // namespace

void dedup_diagnostics(std::vector<Diagnostic>& findings) {
  std::size_t kept = 0;
  std::size_t group = 0;           // the first kept finding of the current path, start and rule
  std::optional<FindingSet> seen;  // the kept findings of a large group
  for (std::size_t i = 0; i < findings.size(); ++i) {
    if (group == kept || !same_place_and_rule(findings[group], findings[i])) {
      group = kept;
      seen.reset();
    }
    // the candidate goes to the end of the kept ones; it stays there unless it repeats one
    if (kept != i) findings[kept] = std::move(findings[i]);
    bool duplicate = false;
    if (!seen && kept - group > kSmallGroup) {
      seen.emplace(2 * (kept - group), FindingHash{&findings}, FindingEqual{&findings});
      for (std::size_t at = group; at < kept; ++at) seen->insert(at);
    }
    if (seen) {
      duplicate = !seen->insert(kept).second;
    } else {
      for (std::size_t at = group; at < kept && !duplicate; ++at) duplicate = findings[at] == findings[kept];
    }
    if (!duplicate) ++kept;
  }
  findings.erase(findings.begin() + static_cast<std::ptrdiff_t>(kept), findings.end());
}

}  // namespace zarvek_core

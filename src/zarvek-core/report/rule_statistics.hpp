// The per-rule counts behind `--statistics`: how many findings each rule made, with the
// rule's code, most frequent first.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zarvek-core/diagnostic.hpp"
#include "zarvek-core/report/lint_report.hpp"

namespace zarvek_core {

struct RuleCount {
  std::string rule;
  std::optional<std::string> code;  // absent when no descriptor has the rule id
  std::uint64_t count = 0;          // at least 1

  bool operator==(const RuleCount&) const = default;
};

// One row per rule id among the findings, sorted by count (descending), then rule id
// (ascending bytes). Of two descriptors with one id, the later one's code counts.
std::vector<RuleCount> rule_statistics(std::span<const Diagnostic> findings, std::span<const RuleDescriptor> rules);

}  // namespace zarvek_core

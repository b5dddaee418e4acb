// What the differential scan tests share: the eight combinations of the scan's shortcuts, their
// names in messages, and findings written as one comparable text.
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "zarvek-norvel/scan.hpp"

namespace zarvek_norvel::testing {

// The findings sorted by place, rule and message, one a line.
inline std::string describe(std::vector<NorvelFinding> findings) {
  std::sort(findings.begin(), findings.end(), [](const NorvelFinding& a, const NorvelFinding& b) {
    return std::tie(a.start, a.end, a.rule_id, a.message) < std::tie(b.start, b.end, b.rule_id, b.message);
  });
  std::string out;
  for (const NorvelFinding& f : findings) out += fmt::format("{} [{},{}) {}\n", f.rule_id, f.start, f.end, f.message);
  return out;
}

// The eight switch combinations, all off first.
inline std::vector<ScanSwitches> switch_combinations() {
  std::vector<ScanSwitches> combinations;
  for (int bits = 0; bits < 8; ++bits) {
    combinations.push_back(
        ScanSwitches{.prefilter = (bits & 1) != 0, .regions = (bits & 2) != 0, .subtree_skipping = (bits & 4) != 0});
  }
  return combinations;
}

inline std::string name_of(const ScanSwitches& switches) {
  return fmt::format("prefilter {} regions {} skipping {}", switches.prefilter, switches.regions,
                     switches.subtree_skipping);
}

}  // namespace zarvek_norvel::testing

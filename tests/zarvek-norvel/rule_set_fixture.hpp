// Rule sets for the scan tests from rule descriptions (tests/support/norvel_rule_specs.hpp), and
// a scan of a text that must be valid UTF-8 (optionally with a buffer's kept tree); a description that does not build
// fails the test.
#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "support/norvel_rule_specs.hpp"
#include "zarvek-norvel/scan.hpp"

namespace zarvek_norvel::testing {

inline NorvelRuleSet rule_set(const std::vector<RuleSpec>& specs, ScanSwitches switches = {}) {
  std::vector<CompiledNorvelRule> rules;
  for (const RuleSpec& spec : specs) {
    auto rule = compile_rule_spec(spec);
    if (rule) {
      rules.push_back(std::move(*rule));
    } else {
      ADD_FAILURE() << rule.error();
    }
  }
  return build_norvel_rule_set(std::move(rules), switches);
}

inline std::vector<NorvelFinding> scan(const NorvelRuleSet& set, std::string_view path, std::string_view text,
                                       KeptTree* kept = nullptr) {
  const auto valid = platform::Utf8View::validate(text);
  if (!valid) {
    ADD_FAILURE() << "not UTF-8: " << path;
    return {};
  }
  return scan_file(set, path, *valid, nullptr, kept);
}

}  // namespace zarvek_norvel::testing

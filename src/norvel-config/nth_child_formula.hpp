// Position formulas of nthChild (`An+B`): parsing a number or a formula text, and testing a
// 1-based position against it. Values outside the signed 32-bit range are refused when the
// formula is read; the test itself runs in 64 bits, so no division can overflow or trap.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "norvel-config/rule_errors.hpp"
#include "norvel-config/serializable_rule.hpp"

namespace norvel_config {

struct NthChildFormula {
  std::int32_t step = 0;    // A
  std::int32_t offset = 0;  // B
  friend bool operator==(const NthChildFormula&, const NthChildFormula&) = default;
};

std::expected<NthChildFormula, NthChildError> parse_nth_child_formula(const NthChildSimple& position);
std::expected<NthChildFormula, NthChildError> parse_nth_child_formula(std::string_view text);

// Whether position p (1-based) is A·k + B for some integer k >= 0 (p = B when A is 0).
bool formula_accepts(const NthChildFormula& formula, std::int64_t position);

}  // namespace norvel_config

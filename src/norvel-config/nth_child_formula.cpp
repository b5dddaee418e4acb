// The four-state reader of nthChild formulas.
#include "norvel-config/nth_child_formula.hpp"

#include <limits>

#include "platform/text/utf8.hpp"

namespace norvel_config {
namespace {

// Held in 64 bits so that sums and products can pass the 32-bit range and be compared before they
// are narrowed.
constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

std::unexpected<NthChildError> invalid_syntax() {
  return std::unexpected(NthChildError{NthChildError::InvalidSyntax{}});
}

bool fits(std::int64_t value) { return value >= kMin && value <= kMax; }

}  // namespace

std::expected<NthChildFormula, NthChildError> parse_nth_child_formula(const NthChildSimple& position) {
  if (const auto* number = std::get_if<std::uint64_t>(&position)) {
    // The comparison is made unsigned, before the cast, so that a huge number cannot wrap into
    // range. A plain 3 becomes step 0, offset 3.
    if (*number > static_cast<std::uint64_t>(kMax)) return invalid_syntax();
    return NthChildFormula{0, static_cast<std::int32_t>(*number)};
  }
  return parse_nth_child_formula(std::string_view(std::get<std::string>(position)));
}

// For "2n+1", the digit gives value 2, `n` turns it into step 2, `+` sets the sign and `after_n`,
// and the last digit is left as offset 1. For "-n+3" the result is step -1, offset 3.
std::expected<NthChildFormula, NthChildError> parse_nth_child_formula(std::string_view text) {
  enum class State { Start, Sign, Number, AfterN } state = State::Start;
  std::int64_t sign = 1, value = 0, step = 0;
  bool after_n = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char32_t c = platform::next_code_point(text, i);
    // White space leaves the state as it is, so "2n + 1" reads like "2n+1".
    if (platform::is_white_space(c)) continue;
    const bool is_sign = c == '+' || c == '-';
    const bool is_digit = c >= '0' && c <= '9';
    const bool is_n = c == 'n' || c == 'N';
    if (!is_sign && !is_digit && !is_n) return std::unexpected(NthChildError{NthChildError::IllegalCharacter{c}});
    switch (state) {
      case State::Start:
        if (is_sign) {
          sign = c == '-' ? -1 : 1;
          state = State::Sign;
        } else if (is_digit) {
          value = c - '0';
          state = State::Number;
        } else {
          // No sign has been read yet, so `sign` is still 1 and a bare "n" has step 1.
          step = sign;
          state = State::AfterN;
        }
        break;
      case State::Sign:
        if (is_sign) return invalid_syntax();
        if (is_digit) {
          value = c - '0';
          state = State::Number;
        } else {
          // The step has already been read, so a second `n`, as in "2n+n", is refused.
          if (after_n) return invalid_syntax();
          step = sign;
          state = State::AfterN;
        }
        break;
      case State::Number:
        if (is_sign) return invalid_syntax();
        if (is_digit) {
          value = value * 10 + (c - '0');
          // One more than `kMax` is let through because "-2147483648" is valid; `fits` decides
          // once the sign is applied. Stopping here also keeps `value` far from 64-bit overflow.
          if (value > kMax + 1) return invalid_syntax();  // beyond any 32-bit value
        } else {
          if (after_n) return invalid_syntax();
          step = sign * value;
          if (!fits(step)) return invalid_syntax();
          value = 0;
          state = State::AfterN;
        }
        break;
      case State::AfterN:
        if (!is_sign) return invalid_syntax();
        sign = c == '-' ? -1 : 1;
        after_n = true;
        value = 0;
        state = State::Sign;
        break;
    }
  }
  switch (state) {
    case State::Start:
    // Blank text and a dangling sign, as in "2n+", have no complete term.
    case State::Sign: return invalid_syntax();
    case State::AfterN: return NthChildFormula{static_cast<std::int32_t>(step), 0};
    case State::Number: {
      // Without an `n` the step is still 0, so the number is an exact position.
      const std::int64_t offset = sign * value;
      if (!fits(offset)) return invalid_syntax();
      return NthChildFormula{static_cast<std::int32_t>(step), static_cast<std::int32_t>(offset)};
    }
  }
  return invalid_syntax();
}

bool formula_accepts(const NthChildFormula& formula, std::int64_t position) {
  const std::int64_t step = formula.step;
  const std::int64_t offset = formula.offset;
  // Handled first, since the remainder below would divide by zero.
  if (step == 0) return position == offset;
  const std::int64_t distance = position - offset;
  // The quotient is k, which must be whole and not negative. With step -1 and offset 3, position 2
  // gives -1 / -1 = 1 and is accepted; position 4 gives 1 / -1 = -1 and is not.
  return distance % step == 0 && distance / step >= 0;
}

}  // namespace norvel_config

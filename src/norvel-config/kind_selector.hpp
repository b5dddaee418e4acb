// Kind selectors: the CSS-like language of a rule's `kind` value (kind names, the combinators
// space > + ~, comma lists, and :is :not :has :nth-child :nth-last-child), compiled straight
// into `NorvelRule` trees of Kind, All, Any, Not, Has, Inside, Follows and NthChild.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "norvel-config/norvel_rule.hpp"
#include "norvel-config/rule_errors.hpp"
#include "norvel-language/support_lang.hpp"

namespace norvel_config {

struct SelectorToken {
  enum class Type { Identifier, Combinator, Dot, Colon, LeftParen, RightParen, Comma };
  Type type;
  std::string identifier;  // Identifier
  char combinator = 0;     // Combinator: '>', '+', '~' or ' '
  friend bool operator==(const SelectorToken&, const SelectorToken&) = default;
};

struct SelectorInput {
  std::string_view rest;
  std::optional<SelectorToken> lookahead;  // looked at, not consumed
  norvel_language::SupportLang lang;
  std::uint32_t depth = 0;  // nesting reached so far, bounded so that deep selectors are refused
};

// Selectors nest (combinators, pseudo-class arguments) at most this deep.
inline constexpr std::uint32_t kMaxSelectorDepth = 128;

std::expected<std::optional<SelectorToken>, SelectorError> next_selector_token(SelectorInput& input);
std::expected<NorvelRule, SelectorError> parse_kind_selector(SelectorInput& input);
std::expected<NorvelRule, SelectorError> parse_complex_selector(SelectorInput& input);
std::expected<NorvelRule, SelectorError> parse_compound_selector(SelectorInput& input);
std::expected<NorvelRule, SelectorError> parse_nth_child_pseudo(SelectorInput& input, bool reverse);

// The whole `kind` value: trimmed, parsed, and refused with `UnexpectedToken` when anything
// is left over.
std::expected<NorvelRule, SelectorError> compile_kind_selector(std::string_view text,
                                                               norvel_language::SupportLang lang);

}  // namespace norvel_config

// Tokenizer and recursive-descent parser of kind selectors; recursion is bounded by
// kMaxSelectorDepth.
#include "norvel-config/kind_selector.hpp"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "norvel-language/parsers.hpp"
#include "platform/text/utf8.hpp"

namespace norvel_config {
namespace {

using Token = SelectorToken;
using Type = SelectorToken::Type;
template <class T>
using Parsed = std::expected<T, SelectorError>;

// The result converts to any `Parsed<T>`, so the tokenizer and all parser functions can return it
// directly whatever their value type.
std::unexpected<SelectorError> fail(auto variant) { return std::unexpected(SelectorError{std::move(variant)}); }

char32_t first_code_point(std::string_view text) {
  std::size_t i = 0;
  return platform::next_code_point(text, i);
}

// Each step decodes a whole code point and removes it only once it is known to be white space, so
// a multi-byte character is never cut in half.
void drop_white_space(std::string_view& text) {
  while (!text.empty()) {
    std::size_t next = 0;
    if (!platform::is_white_space(platform::next_code_point(text, next))) return;
    text.remove_prefix(next);
  }
}

// Only ASCII letters, `-` and `_` may start a name; digits are accepted from the second character
// on. So `a1` is one identifier, while `1a` does not begin one.
bool is_identifier_char(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return letter || c == '-' || c == '_' || (!first && c >= '0' && c <= '9');
}

// The caller gets a copy and the token stays in `lookahead` until it is reset or fetched. By then
// `rest` is already past it, so an empty `rest` alone does not mean that the input is used up. An
// empty optional means the end of the input.
Parsed<std::optional<Token>> peek(SelectorInput& input) {
  if (!input.lookahead) {
    auto token = next_selector_token(input);
    if (!token) return std::unexpected(token.error());
    input.lookahead = std::move(*token);
  }
  return input.lookahead;
}

// False has two meanings: another token (or the end), or a tokenizer error left in `token`.
// Callers must therefore test `token` after a false result, or they would lose the error.
bool peek_is(SelectorInput& input, Type type, Parsed<std::optional<Token>>& token) {
  token = peek(input);
  return token && *token && (*token)->type == type;
}

// This only counts up. Callers save `depth` beforehand and put it back once the nested part is
// parsed; after an error the parse is abandoned, so nothing is restored. Level 128 is still
// accepted and level 129 is refused.
std::expected<void, SelectorError> enter(SelectorInput& input) {
  if (++input.depth > kMaxSelectorDepth) {
    return fail(SelectorError::Unsupported{fmt::format("selector nesting deeper than {} levels", kMaxSelectorDepth)});
  }
  return {};
}

// The left operand becomes a condition on the right one: for `a > b` this returns "inside a",
// which the caller joins with `b`. `>` and `+` keep the default `StopBy`, while `~` and the space
// search to the end.
NorvelRule relation_rule(char combinator, NorvelRule left) {
  Relational relation{boxed(std::move(left)), StopBy{}, std::nullopt};
  switch (combinator) {
    case '>': return NorvelRule{NorvelRule::Inside{std::move(relation)}};
    case '+': return NorvelRule{NorvelRule::Follows{std::move(relation)}};
    case '~': relation.stop_by.mode = StopBy::Mode::End; return NorvelRule{NorvelRule::Follows{std::move(relation)}};
    default: relation.stop_by.mode = StopBy::Mode::End; return NorvelRule{NorvelRule::Inside{std::move(relation)}};
  }
}

// Called with the opening parenthesis consumed; the closing one is left to the caller. Only `is`
// takes a comma list. In `:not(a, b)` the comma stays unread, and the caller then reports a
// missing right parenthesis.
Parsed<NorvelRule> parse_pseudo_class(SelectorInput& input, const std::string& name) {
  if (name == "is") return parse_kind_selector(input);
  if (name == "not") {
    auto inner = parse_complex_selector(input);
    if (!inner) return inner;
    return NorvelRule{NorvelRule::Not{boxed(std::move(*inner))}};
  }
  if (name == "has") {
    Parsed<std::optional<Token>> token;
    StopBy stop;
    stop.mode = StopBy::Mode::End;
    // A leading `>` limits the search to direct neighbours, and without it `has` searches to the
    // end. Other leading combinators are not consumed here, so `:has(+ b)` fails in the compound
    // parser with `MissingSelector`.
    if (peek_is(input, Type::Combinator, token) && (*token)->combinator == '>') {
      input.lookahead.reset();
      stop.mode = StopBy::Mode::Neighbor;
    } else if (!token) {
      return std::unexpected(token.error());
    }
    auto inner = parse_complex_selector(input);
    if (!inner) return inner;
    return NorvelRule{NorvelRule::Has{Relational{boxed(std::move(*inner)), std::move(stop), std::nullopt}}};
  }
  if (name == "nth-child") return parse_nth_child_pseudo(input, false);
  if (name == "nth-last-child") return parse_nth_child_pseudo(input, true);
  return fail(SelectorError::UnknownPseudoClass{name});
}

}  // namespace

Parsed<std::optional<Token>> next_selector_token(SelectorInput& input) {
  if (input.lookahead) {
    std::optional<Token> token = std::move(input.lookahead);
    input.lookahead.reset();
    return token;
  }
  std::string_view& rest = input.rest;
  while (!rest.empty()) {
    const char c = rest.front();
    if (c == ' ') {
      drop_white_space(rest);
      // A space is a combinator only when no punctuation from this set follows. In `a > b` the
      // space after `a` is skipped and `>` becomes the token, whereas `a b` yields the combinator
      // ' '.
      if (!rest.empty() && std::string_view(")+,>~").find(rest.front()) != std::string_view::npos) continue;
      return Token{Type::Combinator, {}, ' '};
    }
    if (c == '(' || c == '+' || c == '>' || c == '~' || c == ',') {
      rest.remove_prefix(1);
      drop_white_space(rest);
      if (c == '(') return Token{Type::LeftParen, {}, 0};
      if (c == ',') return Token{Type::Comma, {}, 0};
      return Token{Type::Combinator, {}, c};
    }
    // White space after these is kept, unlike after the tokens above, because it can carry
    // meaning: in `:is(a) b` the space after the parenthesis is the descendant combinator.
    if (c == ')' || c == '.' || c == ':') {
      rest.remove_prefix(1);
      return Token{c == ')' ? Type::RightParen : c == '.' ? Type::Dot : Type::Colon, {}, 0};
    }
    if (is_identifier_char(c, true)) {
      std::size_t n = 1;
      while (n < rest.size() && is_identifier_char(rest[n], false)) ++n;
      Token token{Type::Identifier, std::string(rest.substr(0, n)), 0};
      rest.remove_prefix(n);
      return token;
    }
    return fail(SelectorError::IllegalCharacter{first_code_point(rest)});
  }
  return std::optional<Token>();
}

Parsed<NorvelRule> parse_kind_selector(SelectorInput& input) {
  std::vector<NorvelRule> members;
  // Empty text is not an error here: it gives an Any built from no members.
  if (input.rest.empty() && !input.lookahead) return make_any(std::move(members));
  while (true) {
    auto member = parse_complex_selector(input);
    if (!member) return member;
    members.push_back(std::move(*member));
    Parsed<std::optional<Token>> token;
    if (!peek_is(input, Type::Comma, token)) {
      if (!token) return std::unexpected(token.error());
      break;
    }
    // With the lookahead cleared, `rest` alone shows whether anything follows. `a,` is accepted
    // this way, but in `:is(a,)` the parenthesis is still there, so another member is expected and
    // the parse fails with `MissingSelector`.
    input.lookahead.reset();
    if (input.rest.empty()) break;  // a trailing comma at the very end
  }
  return make_any(std::move(members));
}

// Combinators are folded from the left, so the result describes the rightmost node. `a > b c`
// first becomes All(b, Inside(a)), and then All(c, Inside(that)) with the stop at the end.
Parsed<NorvelRule> parse_complex_selector(SelectorInput& input) {
  const std::uint32_t depth = input.depth;
  auto current = parse_compound_selector(input);
  if (!current) return current;
  while (true) {
    Parsed<std::optional<Token>> token;
    if (!peek_is(input, Type::Combinator, token)) {
      if (!token) return std::unexpected(token.error());
      break;
    }
    const char combinator = (*token)->combinator;
    input.lookahead.reset();
    // Each combinator wraps the tree one level deeper, so a long flat chain counts as nesting too.
    // The saved depth is put back after the whole chain, not after each link.
    if (auto ok = enter(input); !ok) return std::unexpected(ok.error());
    auto right = parse_compound_selector(input);
    if (!right) return right;
    std::vector<NorvelRule> parts;
    parts.push_back(std::move(*right));
    parts.push_back(relation_rule(combinator, std::move(*current)));
    current = make_all(std::move(parts));
  }
  input.depth = depth;
  return current;
}

// An optional kind name comes first, then any number of pseudo-classes, all of which must hold.
// `:not(a)` without a name is valid.
Parsed<NorvelRule> parse_compound_selector(SelectorInput& input) {
  std::vector<NorvelRule> parts;
  Parsed<std::optional<Token>> token;
  if (peek_is(input, Type::Identifier, token)) {
    std::string name = std::move((*token)->identifier);
    input.lookahead.reset();
    const std::uint16_t id = norvel_language::kind_id_of_name(input.lang, name);
    // Id 0 stands for a name that the language does not know.
    if (id == 0) return fail(SelectorError::InvalidKind{norvel_core::KindMatcherError{std::move(name)}});
    parts.push_back(NorvelRule{NorvelRule::Kind{id}});
  } else if (!token) {
    return std::unexpected(token.error());
  }
  while (true) {
    token = peek(input);
    if (!token) return std::unexpected(token.error());
    if (!*token) break;
    if ((*token)->type == Type::Dot) return fail(SelectorError::Unsupported{"class-selector"});
    if ((*token)->type != Type::Colon) break;
    input.lookahead.reset();
    auto name = next_selector_token(input);
    if (!name) return std::unexpected(name.error());
    if (!*name || (*name)->type != Type::Identifier) return fail(SelectorError::UnexpectedToken{});
    auto paren = next_selector_token(input);
    if (!paren) return std::unexpected(paren.error());
    if (!*paren || (*paren)->type != Type::LeftParen) return fail(SelectorError::ExpectedLeftParen{});
    const std::uint32_t depth = input.depth;
    if (auto ok = enter(input); !ok) return std::unexpected(ok.error());
    auto part = parse_pseudo_class(input, (*name)->identifier);
    if (!part) return part;
    // Pseudo-classes in a row do not add up: in `a:is(b):is(c)` each argument is one level deep.
    input.depth = depth;
    auto close = next_selector_token(input);
    if (!close) return std::unexpected(close.error());
    if (!*close || (*close)->type != Type::RightParen) return fail(SelectorError::ExpectedRightParen{});
    parts.push_back(std::move(*part));
  }
  // Reached when the selector starts with something that belongs to the caller, such as a
  // combinator, a comma or a closing parenthesis.
  if (parts.empty()) return fail(SelectorError::MissingSelector{});
  return make_all(std::move(parts));
}

// The formula is cut from the raw text because the tokenizer has no token for numbers, so
// `lookahead` must be empty on entry. For `2n+1 of b` the scan stops at the `o`, and `2n+1` is
// parsed after trimming.
Parsed<NorvelRule> parse_nth_child_pseudo(SelectorInput& input, bool reverse) {
  std::string_view& rest = input.rest;
  std::size_t n = 0;
  while (n < rest.size() && std::string_view("0123456789 +-Nn").find(rest[n]) != std::string_view::npos) ++n;
  auto formula = parse_nth_child_formula(platform::trim_white_space(rest.substr(0, n)));
  if (!formula) return fail(SelectorError::InvalidNthChild{std::move(formula.error())});
  rest.remove_prefix(n);
  drop_white_space(rest);
  std::unique_ptr<NorvelRule> of_rule;
  Parsed<std::optional<Token>> token;
  if (peek_is(input, Type::Identifier, token) && (*token)->identifier == "of") {
    input.lookahead.reset();
    // Without this, the space after `of` would be read as a combinator and the selector behind it
    // would be refused.
    drop_white_space(rest);
    auto rule = parse_complex_selector(input);
    if (!rule) return rule;
    of_rule = boxed(std::move(*rule));
  } else if (!token) {
    return std::unexpected(token.error());
  }
  // `of_rule` stays null without an `of` part. Another word in its place remains in the lookahead,
  // and the caller refuses it as a missing right parenthesis.
  return NorvelRule{NorvelRule::NthChild{*formula, std::move(of_rule), reverse}};
}

Parsed<NorvelRule> compile_kind_selector(std::string_view text, norvel_language::SupportLang lang) {
  SelectorInput input{platform::trim_white_space(text), std::nullopt, lang, 0};
  auto rule = parse_kind_selector(input);
  if (!rule) return rule;
  // Both tests are needed because a peeked token has already left `rest`: for `a)` the rest is
  // empty and the parenthesis waits in `lookahead`.
  if (!input.rest.empty() || input.lookahead) return fail(SelectorError::UnexpectedToken{});
  return rule;
}

}  // namespace norvel_config

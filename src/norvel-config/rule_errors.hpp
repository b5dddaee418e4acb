// The errors of compiling rule objects: `RuleSerializeError` and the errors it carries
// (`SelectorError`, `NthChildError`, `RegexMatcherError`, `RangeError`). They refer to each
// other (an nthChild's ofRule fails with a rule error, a kind selector with an nthChild
// error), so they live together. Each has its fixed sentence (`display`), its variant name
// with payload (`debug`), and the chain of the error it wraps (`cause`); `platform::chain`
// puts them together.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "norvel-core/kind_matcher_error.hpp"
#include "norvel-core/pattern_error.hpp"
#include "platform/chained_error.hpp"

namespace norvel_config {

struct RuleSerializeError;

struct NthChildError {
  struct IllegalCharacter {
    char32_t character;
  };
  struct InvalidSyntax {};
  // The ofRule failed to compile.
  struct InvalidRule {
    std::shared_ptr<const RuleSerializeError> error;
  };
  std::variant<IllegalCharacter, InvalidSyntax, InvalidRule> value;

  std::string display() const;  // "Illegal character {} encountered", "Invalid syntax", "Invalid ofRule"
  std::string debug() const;
  std::optional<platform::ChainedError> cause() const;
};

struct SelectorError {
  struct IllegalCharacter {
    char32_t character;
  };
  struct UnexpectedToken {};
  struct MissingSelector {};
  struct InvalidKind {
    norvel_core::KindMatcherError error;
  };
  struct Unsupported {
    std::string feature;
  };
  struct ExpectedLeftParen {};
  struct ExpectedRightParen {};
  struct UnknownPseudoClass {
    std::string name;
  };
  struct InvalidNthChild {
    NthChildError error;
  };
  std::variant<IllegalCharacter, UnexpectedToken, MissingSelector, InvalidKind, Unsupported, ExpectedLeftParen,
               ExpectedRightParen, UnknownPseudoClass, InvalidNthChild>
      value;

  std::string display() const;
  std::string debug() const;
  std::optional<platform::ChainedError> cause() const;
};

// The regular-expression engine refused a `regex`; holds the engine's message.
struct RegexMatcherError {
  std::string engine_message;
  std::string display() const { return "Parsing text matcher fails."; }
  std::optional<platform::ChainedError> cause() const { return platform::ChainedError(engine_message); }
};

struct RangeError {
  std::string display() const { return "The start position must be before the end position."; }
};

struct RuleSerializeError {
  struct MissPositiveMatcher {};
  struct InvalidKind {
    SelectorError error;
  };
  struct InvalidPattern {
    norvel_core::PatternError error;
  };
  struct NthChild {
    NthChildError error;
  };
  struct WrongRegex {
    RegexMatcherError error;
  };
  // A `matches` reference that cannot be compiled; holds the reason.
  struct MatchesReference {
    std::string reason;
  };
  struct InvalidRange {
    RangeError error;
  };
  struct FieldNotSupported {};
  struct InvalidField {
    std::string name;
  };
  std::variant<MissPositiveMatcher, InvalidKind, InvalidPattern, NthChild, WrongRegex, MatchesReference, InvalidRange,
               FieldNotSupported, InvalidField>
      value;

  std::string display() const;
  std::string debug() const;
  std::optional<platform::ChainedError> cause() const;
};


}  // namespace norvel_config

// The errors of compiling rule objects: `RuleSerializeError` and the errors it carries
// (`SelectorError`, `NthChildError`, `RegexMatcherError`, `RangeError`). They refer to each
// other (an nthChild's ofRule fails with a rule error, a kind selector with an nthChild
// error), so they live together. Each has its fixed sentence (`to_string`), its variant name
// with payload (`debug`), and the chain of its causes (`messages`, outermost first).
#pragma once

#include <memory>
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

  std::string to_string() const;  // "Illegal character {} encountered", "Invalid syntax", "Invalid ofRule"
  std::string debug() const;
  std::vector<std::string> messages() const;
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

  std::string to_string() const;
  std::string debug() const;
  std::vector<std::string> messages() const;
};

// The regular-expression engine refused a `regex`; holds the engine's message.
struct RegexMatcherError {
  std::string engine_message;
  std::string to_string() const { return "Parsing text matcher fails."; }
};

struct RangeError {
  std::string to_string() const { return "The start position must be before the end position."; }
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

  std::string to_string() const;
  std::string debug() const;
  // The sentence, then the sentences of its causes.
  std::vector<std::string> messages() const;
  platform::ChainedError chained() const { return platform::ChainedError::from_messages(messages()); }
};


}  // namespace norvel_config

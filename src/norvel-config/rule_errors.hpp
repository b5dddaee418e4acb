// The errors of compiling rule objects: `RuleSerializeError` and the errors it carries
// (`SelectorError`, `NthChildError`, `RegexMatcherError`, `RangeError`, `ReferentRuleError`,
// `UtilityError`). They refer to each other (an nthChild's ofRule fails with a rule error, a
// kind selector with an nthChild error), so they live together. Each has its fixed sentence (`display`), its variant
// name with payload (`debug`), and the chain of the error it wraps (`cause`); `platform::chain` puts them together.
#pragma once

#include <cstddef>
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

// A utility rule that is referred to by a name nobody defines, defined twice, or that reaches
// itself through its own rule.
struct ReferentRuleError {
  struct UndefinedUtil {
    std::string name;
  };
  struct DuplicateRule {
    std::string id;
  };
  struct CyclicRule {
    std::string name;
  };
  // Utilities whose rules, each within the limit, chain into a rule deeper than matching may
  // recurse.
  struct NestedTooDeep {
    std::string name;
    std::size_t limit;
  };
  std::variant<UndefinedUtil, DuplicateRule, CyclicRule, NestedTooDeep> value;

  std::string display() const;
  std::string debug() const;
};

// A utility id or a utility call that is not well formed.
struct UtilityError {
  struct InvalidUtilityId {
    std::string id;
  };
  struct InvalidUtilityArgument {
    std::string util;
    std::string arg;
  };
  struct DuplicateUtilityArgument {
    std::string util;
    std::string arg;
  };
  struct InvalidUtilityCall {};
  struct MissingUtilityArguments {
    std::string name;
  };
  struct UnexpectedUtilityArguments {
    std::string name;
  };
  struct UtilityParameterCalled {
    std::string name;
  };
  struct MissingUtilityArgument {
    std::string callee;
    std::string arg;
  };
  struct UnknownUtilityArgument {
    std::string callee;
    std::string arg;
  };
  std::variant<InvalidUtilityId, InvalidUtilityArgument, DuplicateUtilityArgument, InvalidUtilityCall,
               MissingUtilityArguments, UnexpectedUtilityArguments, UtilityParameterCalled, MissingUtilityArgument,
               UnknownUtilityArgument>
      value;

  std::string display() const;
  std::string debug() const;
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
  struct MatchesReference {
    ReferentRuleError error;
  };
  struct InvalidUtils {
    UtilityError error;
  };
  struct InvalidRange {
    RangeError error;
  };
  struct FieldNotSupported {};
  struct InvalidField {
    std::string name;
  };
  std::variant<MissPositiveMatcher, InvalidKind, InvalidPattern, NthChild, WrongRegex, MatchesReference, InvalidUtils,
               InvalidRange, FieldNotSupported, InvalidField>
      value;

  std::string display() const;
  std::string debug() const;
  std::optional<platform::ChainedError> cause() const;
};

}  // namespace norvel_config

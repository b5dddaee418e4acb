// Sentences, debug forms and cause chains of the rule-compilation errors.
#include "norvel-config/rule_errors.hpp"

#include <fmt/format.h>

#include "platform/debug_text.hpp"
#include "platform/overloaded.hpp"
#include "platform/reader/messages.hpp"
#include "platform/text/utf8.hpp"

namespace norvel_config {

using platform::reader::one_line;

// The visitor has one branch per alternative and no generic one, so adding an alternative to the
// error fails to compile until it gets a sentence. The InvalidRule sentence leaves out the held
// error, which is reached through cause().
std::string NthChildError::display() const {
  return std::visit(platform::Overloaded{
                        [](const IllegalCharacter& e) {
                          // The character is stored as a single code and must be encoded to UTF-8
                          // text before formatting. A `$` gives "Illegal character $ encountered".
                          return fmt::format("Illegal character {} encountered",
                                             one_line(platform::utf8_encode(e.character)));
                        },
                        [](const InvalidSyntax&) { return std::string("Invalid syntax"); },
                        [](const InvalidRule&) { return std::string("Invalid ofRule"); },
                    },
                    value);
}

// Names the alternative in the form Name(content), or the bare name when it holds nothing. For
// InvalidRule the content is the debug form of the inner error, so nested failures appear in full
// on this path.
std::string NthChildError::debug() const {
  return std::visit(platform::Overloaded{
                        [](const IllegalCharacter& e) {
                          // The character stands in single quotes, while names in the other debug
                          // forms stand in double quotes.
                          return fmt::format("IllegalCharacter('{}')", platform::utf8_encode(e.character));
                        },
                        [](const InvalidSyntax&) { return std::string("InvalidSyntax"); },
                        [](const InvalidRule& e) { return fmt::format("InvalidRule({})", e.error->debug()); },
                    },
                    value);
}

std::optional<platform::ChainedError> NthChildError::cause() const {
  // The inner rule error is held through a pointer and dereferenced without a test, here and in
  // debug(), so an InvalidRule must always be created with an error in it.
  if (const auto* rule = std::get_if<InvalidRule>(&value)) return platform::chain(*rule->error);
  return std::nullopt;
}

// InvalidKind and InvalidNthChild hold an error of their own but show only a general sentence.
// That keeps each sentence short and avoids repeating what cause() adds.
std::string SelectorError::display() const {
  return std::visit(
      platform::Overloaded{
          [](const IllegalCharacter& e) {
            // The wording matches the one in NthChildError, so the sentence alone does not tell
            // which parser stopped; the debug form or the enclosing error does.
            return fmt::format("Illegal character {} encountered", one_line(platform::utf8_encode(e.character)));
          },
          [](const UnexpectedToken&) { return std::string("Unexpected token"); },
          [](const MissingSelector&) { return std::string("Missing Selector"); },
          [](const InvalidKind&) { return std::string("Invalid Kind"); },
          [](const Unsupported& e) { return fmt::format("{} is not supported yet", one_line(e.feature)); },
          [](const ExpectedLeftParen&) { return std::string("Expected '(' after pseudo-class"); },
          [](const ExpectedRightParen&) { return std::string("Expected ')' to close pseudo-class"); },
          [](const UnknownPseudoClass& e) { return fmt::format("Unknown pseudo-class '{}'", one_line(e.name)); },
          [](const InvalidNthChild&) { return std::string("Invalid nth-child"); },
      },
      value);
}

// Unlike display(), this includes the nested errors, so one string holds the whole failure without
// walking the causes.
std::string SelectorError::debug() const {
  return std::visit(platform::Overloaded{
                        [](const IllegalCharacter& e) {
                          return fmt::format("IllegalCharacter('{}')", platform::utf8_encode(e.character));
                        },
                        [](const UnexpectedToken&) { return std::string("UnexpectedToken"); },
                        [](const MissingSelector&) { return std::string("MissingSelector"); },
                        [](const InvalidKind& e) { return fmt::format("InvalidKind({})", e.error.debug()); },
                        [](const Unsupported& e) { return fmt::format("Unsupported(\"{}\")", e.feature); },
                        [](const ExpectedLeftParen&) { return std::string("ExpectedLeftParen"); },
                        [](const ExpectedRightParen&) { return std::string("ExpectedRightParen"); },
                        [](const UnknownPseudoClass& e) { return fmt::format("UnknownPseudoClass(\"{}\")", e.name); },
                        [](const InvalidNthChild& e) { return fmt::format("InvalidNthChild({})", e.error.debug()); },
                    },
                    value);
}

std::optional<platform::ChainedError> SelectorError::cause() const {
  // get_if gives null unless the variant holds exactly that alternative, so at most one of the two
  // tests succeeds and their order does not matter. An alternative added later with an error
  // inside needs a test here, as nothing in the compiler asks for it.
  if (const auto* kind = std::get_if<InvalidKind>(&value)) return platform::chain(kind->error);
  if (const auto* nth = std::get_if<InvalidNthChild>(&value)) return platform::chain(nth->error);
  return std::nullopt;
}

// These alternatives hold names and a limit but no further error, so each sentence must carry all
// the details itself.
std::string ReferentRuleError::display() const {
  return std::visit(
      platform::Overloaded{
          [](const UndefinedUtil& e) { return fmt::format("Rule `{}` is not defined.", one_line(e.name)); },
          [](const DuplicateRule& e) { return fmt::format("Duplicate rule id `{}` is found.", one_line(e.id)); },
          [](const CyclicRule& e) {
            return fmt::format("Rule `{}` has a cyclic dependency in its `matches` sub-rule.", one_line(e.name));
          },
          [](const NestedTooDeep& e) {
            // The limit is taken from the error and not written into the text, so the sentence
            // stays right when the limit changes. Rule `r` with limit 8 gives "Rule `r` nests
            // utility rules deeper than 8 levels."
            return fmt::format("Rule `{}` nests utility rules deeper than {} levels.", one_line(e.name), e.limit);
          },
      },
      value);
}

std::string ReferentRuleError::debug() const {
  return std::visit(platform::Overloaded{
                        [](const UndefinedUtil& e) { return fmt::format("UndefinedUtil(\"{}\")", e.name); },
                        [](const DuplicateRule& e) { return fmt::format("DuplicateRule(\"{}\")", e.id); },
                        [](const CyclicRule& e) { return fmt::format("CyclicRule(\"{}\")", e.name); },
                        [](const NestedTooDeep& e) {
                          // The limit is a number and stands without quotes: rule `r` with limit 8
                          // gives NestedTooDeep("r", 8).
                          return fmt::format("NestedTooDeep(\"{}\", {})", e.name, e.limit);
                        },
                    },
                    value);
}

// Where two names appear, the utility comes first and the argument second. Both are strings, so
// swapping them would compile and only produce a misleading sentence.
std::string UtilityError::display() const {
  return std::visit(
      platform::Overloaded{
          [](const InvalidUtilityId& e) {
            return fmt::format("Utility id `{}` contains reserved characters.", one_line(e.id));
          },
          [](const InvalidUtilityArgument& e) {
            return fmt::format("Utility `{}` declares invalid argument `{}`.", one_line(e.util), one_line(e.arg));
          },
          [](const DuplicateUtilityArgument& e) {
            return fmt::format("Utility `{}` declares duplicate argument `{}`.", one_line(e.util), one_line(e.arg));
          },
          [](const InvalidUtilityCall&) { return std::string("Utility call must contain at least one callee."); },
          [](const MissingUtilityArguments& e) {
            // Cleaned once and used twice, since the sentence also quotes the faulty call: `u`
            // gives "Utility `u` requires arguments and cannot be used as `matches: u`."
            const std::string name = one_line(e.name);
            return fmt::format("Utility `{}` requires arguments and cannot be used as `matches: {}`.", name, name);
          },
          [](const UnexpectedUtilityArguments& e) {
            return fmt::format("Utility `{}` does not accept arguments.", one_line(e.name));
          },
          [](const UtilityParameterCalled& e) {
            return fmt::format("Utility parameter `{}` cannot be called with arguments.", one_line(e.name));
          },
          [](const MissingUtilityArgument& e) {
            // The callee is the utility being called and the argument is the one the call left
            // out; UnknownUtilityArgument below is the reverse case, an argument given but not
            // declared.
            return fmt::format("Parameterized utility `{}` is missing argument `{}`.", one_line(e.callee),
                               one_line(e.arg));
          },
          [](const UnknownUtilityArgument& e) {
            return fmt::format("Parameterized utility `{}` does not declare argument `{}`.", one_line(e.callee),
                               one_line(e.arg));
          },
      },
      value);
}

std::string UtilityError::debug() const {
  // Shared by the four alternatives that hold two strings. `first` is the label of the first
  // field, "util" for errors in a declaration and "callee" for errors in a call, while the second
  // label is fixed as "arg". The labels must follow the member names, as nothing checks them.
  const auto pair = [](std::string_view variant, std::string_view first, const std::string& a, const std::string& b) {
    return platform::debug_record(variant, {{first, platform::debug_text(a)}, {"arg", platform::debug_text(b)}});
  };
  // Only the branches that call `pair` capture, and they do so by reference. That is sound because
  // the visitor is used up within this statement, while `pair` is still alive.
  return std::visit(
      platform::Overloaded{
          [](const InvalidUtilityId& e) { return fmt::format("InvalidUtilityId(\"{}\")", e.id); },
          [&](const InvalidUtilityArgument& e) { return pair("InvalidUtilityArgument", "util", e.util, e.arg); },
          [&](const DuplicateUtilityArgument& e) { return pair("DuplicateUtilityArgument", "util", e.util, e.arg); },
          [](const InvalidUtilityCall&) { return std::string("InvalidUtilityCall"); },
          [](const MissingUtilityArguments& e) { return fmt::format("MissingUtilityArguments(\"{}\")", e.name); },
          [](const UnexpectedUtilityArguments& e) { return fmt::format("UnexpectedUtilityArguments(\"{}\")", e.name); },
          [](const UtilityParameterCalled& e) { return fmt::format("UtilityParameterCalled(\"{}\")", e.name); },
          [&](const MissingUtilityArgument& e) { return pair("MissingUtilityArgument", "callee", e.callee, e.arg); },
          [&](const UnknownUtilityArgument& e) { return pair("UnknownUtilityArgument", "callee", e.callee, e.arg); },
      },
      value);
}

// Each sentence names only the part of the rule that failed. The held errors are deliberately
// absent from the text, so a caller that prints display() alone loses the precise reason and
// should walk cause() as well.
std::string RuleSerializeError::display() const {
  return std::visit(platform::Overloaded{
                        [](const MissPositiveMatcher&) { return std::string("Rule must have one positive matcher."); },
                        [](const InvalidKind&) { return std::string("Rule contains invalid kind matcher."); },
                        [](const InvalidPattern&) { return std::string("Rule contains invalid pattern matcher."); },
                        [](const NthChild&) { return std::string("Rule contains invalid nthChild."); },
                        [](const WrongRegex&) { return std::string("Rule contains invalid regex matcher."); },
                        [](const MatchesReference&) { return std::string("Rule contains invalid matches reference."); },
                        [](const InvalidUtils&) { return std::string("Rule contains invalid utils."); },
                        [](const InvalidRange&) { return std::string("Rule contains invalid range matcher."); },
                        [](const FieldNotSupported&) { return std::string("field is only supported in has/inside."); },
                        [](const InvalidField& e) {
                          // The field name appears in the sentence because this alternative has no
                          // cause that could supply it.
                          return fmt::format("Relational rule contains invalid field {}.", one_line(e.name));
                        },
                    },
                    value);
}

// Follows the same order as display() and likewise has no generic branch, so a new alternative
// must be added in both functions before the code compiles.
std::string RuleSerializeError::debug() const {
  return std::visit(platform::Overloaded{
                        [](const MissPositiveMatcher&) { return std::string("MissPositiveMatcher"); },
                        [](const InvalidKind& e) { return fmt::format("InvalidKind({})", e.error.debug()); },
                        [](const InvalidPattern& e) { return fmt::format("InvalidPattern({})", e.error.debug()); },
                        [](const NthChild& e) { return fmt::format("NthChild({})", e.error.debug()); },
                        [](const WrongRegex& e) {
                          // The regex error offers no debug() call here; its engine message is
                          // wrapped by hand, so a message `m` gives WrongRegex(Regex("m")).
                          return fmt::format("WrongRegex(Regex(\"{}\"))", e.error.engine_message);
                        },
                        [](const MatchesReference& e) { return fmt::format("MatchesReference({})", e.error.debug()); },
                        [](const InvalidUtils& e) { return fmt::format("InvalidUtils({})", e.error.debug()); },
                        [](const InvalidRange&) { return std::string("InvalidRange(InvalidRange)"); },
                        [](const FieldNotSupported&) { return std::string("FieldNotSupported"); },
                        [](const InvalidField& e) { return fmt::format("InvalidField(\"{}\")", e.name); },
                    },
                    value);
}

// Alternatives that hold an error pass it on as the next link, and the generic last branch returns
// nothing for the rest: MissPositiveMatcher, FieldNotSupported and InvalidField. The exact
// branches win over the generic one in overload resolution. A new alternative compiles without a
// change here, so one that holds an error needs a branch by hand. The return types are spelled out
// because std::visit requires the same type from every branch, and std::nullopt alone would have
// another. InvalidRange is chained too, although its debug form is a fixed text.
std::optional<platform::ChainedError> RuleSerializeError::cause() const {
  return std::visit(
      platform::Overloaded{
          [](const InvalidKind& e) -> std::optional<platform::ChainedError> { return platform::chain(e.error); },
          [](const InvalidPattern& e) -> std::optional<platform::ChainedError> { return platform::chain(e.error); },
          [](const NthChild& e) -> std::optional<platform::ChainedError> { return platform::chain(e.error); },
          [](const WrongRegex& e) -> std::optional<platform::ChainedError> { return platform::chain(e.error); },
          [](const MatchesReference& e) -> std::optional<platform::ChainedError> { return platform::chain(e.error); },
          [](const InvalidUtils& e) -> std::optional<platform::ChainedError> { return platform::chain(e.error); },
          [](const InvalidRange& e) -> std::optional<platform::ChainedError> { return platform::chain(e.error); },
          [](const auto&) -> std::optional<platform::ChainedError> { return std::nullopt; },
      },
      value);
}

}  // namespace norvel_config

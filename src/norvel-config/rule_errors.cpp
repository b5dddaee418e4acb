// Sentences, debug forms and cause chains of the rule-compilation errors.
#include "norvel-config/rule_errors.hpp"

#include <fmt/format.h>

#include "norvel-core/overloaded.hpp"
#include "platform/text/utf8.hpp"

namespace norvel_config {
namespace {

void append(std::vector<std::string>& out, std::vector<std::string> more) {
  for (std::string& m : more) out.push_back(std::move(m));
}

}  // namespace


std::string NthChildError::to_string() const {
  return std::visit(norvel_core::Overloaded{
                        [](const IllegalCharacter& e) { return fmt::format("Illegal character {} encountered", platform::utf8_encode(e.character)); },
                        [](const InvalidSyntax&) { return std::string("Invalid syntax"); },
                        [](const InvalidRule&) { return std::string("Invalid ofRule"); },
                    },
                    value);
}

std::string NthChildError::debug() const {
  return std::visit(norvel_core::Overloaded{
                        [](const IllegalCharacter& e) { return fmt::format("IllegalCharacter('{}')", platform::utf8_encode(e.character)); },
                        [](const InvalidSyntax&) { return std::string("InvalidSyntax"); },
                        [](const InvalidRule& e) { return fmt::format("InvalidRule({})", e.error->debug()); },
                    },
                    value);
}

std::vector<std::string> NthChildError::messages() const {
  std::vector<std::string> out{to_string()};
  if (const auto* rule = std::get_if<InvalidRule>(&value)) append(out, rule->error->messages());
  return out;
}

std::string SelectorError::to_string() const {
  return std::visit(norvel_core::Overloaded{
                        [](const IllegalCharacter& e) { return fmt::format("Illegal character {} encountered", platform::utf8_encode(e.character)); },
                        [](const UnexpectedToken&) { return std::string("Unexpected token"); },
                        [](const MissingSelector&) { return std::string("Missing Selector"); },
                        [](const InvalidKind&) { return std::string("Invalid Kind"); },
                        [](const Unsupported& e) { return fmt::format("{} is not supported yet", e.feature); },
                        [](const ExpectedLeftParen&) { return std::string("Expected '(' after pseudo-class"); },
                        [](const ExpectedRightParen&) { return std::string("Expected ')' to close pseudo-class"); },
                        [](const UnknownPseudoClass& e) { return fmt::format("Unknown pseudo-class '{}'", e.name); },
                        [](const InvalidNthChild&) { return std::string("Invalid nth-child"); },
                    },
                    value);
}

std::string SelectorError::debug() const {
  return std::visit(norvel_core::Overloaded{
                        [](const IllegalCharacter& e) { return fmt::format("IllegalCharacter('{}')", platform::utf8_encode(e.character)); },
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

std::vector<std::string> SelectorError::messages() const {
  std::vector<std::string> out{to_string()};
  if (const auto* kind = std::get_if<InvalidKind>(&value)) out.push_back(kind->error.to_string());
  if (const auto* nth = std::get_if<InvalidNthChild>(&value)) append(out, nth->error.messages());
  return out;
}

std::string RuleSerializeError::to_string() const {
  return std::visit(norvel_core::Overloaded{
                        [](const MissPositiveMatcher&) { return std::string("Rule must have one positive matcher."); },
                        [](const InvalidKind&) { return std::string("Rule contains invalid kind matcher."); },
                        [](const InvalidPattern&) { return std::string("Rule contains invalid pattern matcher."); },
                        [](const NthChild&) { return std::string("Rule contains invalid nthChild."); },
                        [](const WrongRegex&) { return std::string("Rule contains invalid regex matcher."); },
                        [](const MatchesReference&) { return std::string("Rule contains invalid matches reference."); },
                        [](const InvalidRange&) { return std::string("Rule contains invalid range matcher."); },
                        [](const FieldNotSupported&) { return std::string("field is only supported in has/inside."); },
                        [](const InvalidField& e) { return fmt::format("Relational rule contains invalid field {}.", e.name); },
                    },
                    value);
}

std::string RuleSerializeError::debug() const {
  return std::visit(norvel_core::Overloaded{
                        [](const MissPositiveMatcher&) { return std::string("MissPositiveMatcher"); },
                        [](const InvalidKind& e) { return fmt::format("InvalidKind({})", e.error.debug()); },
                        [](const InvalidPattern& e) { return fmt::format("InvalidPattern({})", e.error.debug()); },
                        [](const NthChild& e) { return fmt::format("NthChild({})", e.error.debug()); },
                        [](const WrongRegex& e) { return fmt::format("WrongRegex(Regex(\"{}\"))", e.error.engine_message); },
                        [](const MatchesReference& e) { return fmt::format("MatchesReference(\"{}\")", e.reason); },
                        [](const InvalidRange&) { return std::string("InvalidRange(InvalidRange)"); },
                        [](const FieldNotSupported&) { return std::string("FieldNotSupported"); },
                        [](const InvalidField& e) { return fmt::format("InvalidField(\"{}\")", e.name); },
                    },
                    value);
}

std::vector<std::string> RuleSerializeError::messages() const {
  std::vector<std::string> out{to_string()};
  std::visit(norvel_core::Overloaded{
                 [&](const InvalidKind& e) { append(out, e.error.messages()); },
                 [&](const InvalidPattern& e) { out.push_back(e.error.to_string()); },
                 [&](const NthChild& e) { append(out, e.error.messages()); },
                 [&](const WrongRegex& e) {
                   out.push_back(e.error.to_string());
                   out.push_back(e.error.engine_message);
                 },
                 [&](const MatchesReference& e) { out.push_back(e.reason); },
                 [&](const InvalidRange& e) { out.push_back(e.error.to_string()); },
                 [](const auto&) {},
             },
             value);
  return out;
}

}  // namespace norvel_config

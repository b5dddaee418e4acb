// Sentences, debug forms and cause chains of the transformation errors.
#include "norvel-config/transform_error.hpp"

#include <fmt/format.h>

#include "norvel-core/overloaded.hpp"

namespace norvel_config {

using norvel_core::Overloaded;

std::string TransformParseError::display() const {
  return std::visit(Overloaded{
                        [](const Syntax& e) { return fmt::format("`{}` has syntax error.", e.text); },
                        [](const InvalidTransform& e) { return fmt::format("`{}` is not a valid transformation.", e.name); },
                        [](const InvalidArg& e) { return fmt::format("`{}` is not a valid argument.", e.name); },
                        [](const RequiredArg& e) { return fmt::format("Argument `{}` is required.", e.name); },
                        [](const ArgValue&) { return std::string("Invalid argument value."); },
                        [](const Regex&) { return std::string("Invalid regex."); },
                    },
                    value);
}

std::string TransformParseError::debug() const {
  return std::visit(Overloaded{
                        [](const Syntax& e) { return fmt::format("Syntax(\"{}\")", e.text); },
                        [](const InvalidTransform& e) { return fmt::format("InvalidTransform(\"{}\")", e.name); },
                        [](const InvalidArg& e) { return fmt::format("InvalidArg(\"{}\")", e.name); },
                        [](const RequiredArg& e) { return fmt::format("RequiredArg(\"{}\")", e.name); },
                        [](const ArgValue& e) { return fmt::format("ArgValue(\"{}\")", e.error.display()); },
                        [](const Regex& e) { return fmt::format("Regex(\"{}\")", e.engine_message); },
                    },
                    value);
}

std::vector<std::string> TransformParseError::messages() const {
  std::vector<std::string> out{display()};
  if (const auto* arg = std::get_if<ArgValue>(&value)) out.push_back(arg->error.display());
  if (const auto* regex = std::get_if<Regex>(&value)) out.push_back(regex->engine_message);
  return out;
}

std::string TransformError::display() const {
  return std::visit(Overloaded{
                        [](const Parse&) { return std::string("Cannot parse transform string."); },
                        [](const Cyclic& e) { return fmt::format("`{}` has a cyclic dependency.", e.name); },
                        [](const AlreadyDefined& e) { return fmt::format("Transform var `{}` has already defined.", e.name); },
                        [](const norvel_core::MalformedVar& e) { return e.to_string(); },
                    },
                    value);
}

std::string TransformError::debug() const {
  return std::visit(Overloaded{
                        [](const Parse& e) { return fmt::format("Parse({})", e.error.debug()); },
                        [](const Cyclic& e) { return fmt::format("Cyclic(\"{}\")", e.name); },
                        [](const AlreadyDefined& e) { return fmt::format("AlreadyDefined(\"{}\")", e.name); },
                        [](const norvel_core::MalformedVar& e) { return fmt::format("MalformedVar(\"{}\")", e.source); },
                    },
                    value);
}

std::vector<std::string> TransformError::messages() const {
  std::vector<std::string> out{display()};
  if (const auto* parse = std::get_if<Parse>(&value)) {
    for (std::string& m : parse->error.messages()) out.push_back(std::move(m));
  }
  return out;
}

}  // namespace norvel_config

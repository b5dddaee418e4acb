// Sentences, debug forms and cause chains of the transformation errors.
#include "norvel-config/transform_error.hpp"

#include <fmt/format.h>

#include "platform/debug_text.hpp"
#include "platform/overloaded.hpp"
#include "platform/reader/messages.hpp"

namespace norvel_config {

using platform::Overloaded;
using platform::reader::one_line;

// Turns transformation errors into a sentence for the user, a debug form that names the variant,
// and a cause that leads to the underlying error. `TransformError` wraps `TransformParseError` in
// its `Parse` case, so its debug form nests the inner one and its cause points to it. The
// sentences pass document text through `one_line`. The visits must handle every variant to
// compile, while the `cause` methods test for particular ones, so a new variant with an inner
// error has to be added there by hand.
std::string TransformParseError::display() const {
  return std::visit(
      Overloaded{
          [](const Syntax& e) { return fmt::format("`{}` has syntax error.", one_line(e.text)); },
          [](const InvalidTransform& e) {
            return fmt::format("`{}` is not a valid transformation.", one_line(e.name));
          },
          [](const InvalidArg& e) { return fmt::format("`{}` is not a valid argument.", one_line(e.name)); },
          [](const RequiredArg& e) { return fmt::format("Argument `{}` is required.", one_line(e.name)); },
          [](const ArgValue&) { return std::string("Invalid argument value."); },
          [](const Regex&) { return std::string("Invalid regex."); },
      },
      value);
}

// Writes the variant name with its content in parentheses: a `RequiredArg` named source gives
// RequiredArg("source").
std::string TransformParseError::debug() const {
  return std::visit(Overloaded{
                        [](const Syntax& e) { return fmt::format("Syntax(\"{}\")", e.text); },
                        [](const InvalidTransform& e) { return fmt::format("InvalidTransform(\"{}\")", e.name); },
                        [](const InvalidArg& e) { return fmt::format("InvalidArg(\"{}\")", e.name); },
                        [](const RequiredArg& e) { return fmt::format("RequiredArg(\"{}\")", e.name); },
                        [](const ArgValue& e) {
                          // The inner error contributes its display sentence here, not its own
                          // debug form.
                          return fmt::format("ArgValue({})", platform::debug_text(e.error.display()));
                        },
                        [](const Regex& e) { return fmt::format("Regex({})", platform::debug_text(e.engine_message)); },
                    },
                    value);
}

// Supplies the detail that the fixed sentences for `ArgValue` and `Regex` leave out. The other
// variants already name the offending text in their sentence, so they have no cause.
std::optional<platform::ChainedError> TransformParseError::cause() const {
  if (const auto* arg = std::get_if<ArgValue>(&value)) return platform::chain(arg->error);
  // The regex failure is held only as message text, so the chained error is built from that text
  // directly.
  if (const auto* regex = std::get_if<Regex>(&value)) return platform::ChainedError(regex->engine_message);
  return std::nullopt;
}

// The `Parse` sentence omits the reason, which callers reach through `cause()`; the other cases
// are complete in themselves.
std::string TransformError::display() const {
  return std::visit(Overloaded{
                        [](const Parse&) { return std::string("Cannot parse transform string."); },
                        [](const Cyclic& e) { return fmt::format("`{}` has a cyclic dependency.", one_line(e.name)); },
                        [](const AlreadyDefined& e) {
                          return fmt::format("Transform var `{}` has already defined.", one_line(e.name));
                        },
                        [](const norvel_core::MalformedVar& e) { return e.display(); },
                    },
                    value);
}

// A parse failure shows both levels, as in Parse(InvalidArg("foo")).
std::string TransformError::debug() const {
  return std::visit(Overloaded{
                        [](const Parse& e) { return fmt::format("Parse({})", e.error.debug()); },
                        [](const Cyclic& e) { return fmt::format("Cyclic(\"{}\")", e.name); },
                        [](const AlreadyDefined& e) { return fmt::format("AlreadyDefined(\"{}\")", e.name); },
                        [](const norvel_core::MalformedVar& e) {
                          return fmt::format("MalformedVar(\"{}\")", e.source);
                        },
                    },
                    value);
}

// Only `Parse` wraps another error; for the rest an empty result ends the chain.
std::optional<platform::ChainedError> TransformError::cause() const {
  if (const auto* parse = std::get_if<Parse>(&value)) return platform::chain(parse->error);
  return std::nullopt;
}

}  // namespace norvel_config

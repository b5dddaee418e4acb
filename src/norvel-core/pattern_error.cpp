// Sentences and debug forms of the pattern compilation errors.
#include "norvel-core/pattern_error.hpp"

#include <fmt/core.h>

#include "platform/overloaded.hpp"
#include "platform/reader/messages.hpp"

namespace norvel_core {
namespace {
using platform::reader::one_line;
using platform::reader::quoted;
}  // namespace

// Each alternative of the variant has its own lambda, so an alternative added without one fails to
// compile here. Stored text goes through `one_line` before it enters a sentence, and `InvalidKind`
// adds no words of its own but passes on the sentence of the nested error.
std::string PatternError::display() const {
  return std::visit(
      platform::Overloaded{
          [](const Parse& e) { return fmt::format("Fails to parse the pattern query: `{}`", one_line(e.message)); },
          [](const NoContent& e) {
            return fmt::format("No AST root is detected. Please check the pattern source `{}`.", one_line(e.pattern));
          },
          [](const MultipleNode& e) {
            return fmt::format("Multiple AST nodes are detected. Please check the pattern source `{}`.",
                               one_line(e.pattern));
          },
          [](const RootMultiMetaVar& e) {
            // Only `{}` is a placeholder for fmt; the `$` signs are literal text.
            return fmt::format(
                "Standalone multi meta variable `{}` is invalid. Use `$VAR` or wrap `$$$VAR` in a larger pattern.",
                one_line(e.pattern));
          },
          [](const InvalidKind& e) { return e.error.display(); },
          [](const NoSelectorInContext& e) {
            // The selector is named first here, while `debug` prints the context first. Both
            // fields are strings, so swapped arguments would still compile.
            return fmt::format("Fails to create Contextual pattern: selector `{}` matches no node in the context `{}`.",
                               one_line(e.selector), one_line(e.context));
          },
      },
      value);
}

// Visits the variant as `display` does, but passes strings through `quoted` instead of `one_line`.
// The variant names are spelled by hand, so renaming a struct does not change this output.
std::string PatternError::debug() const {
  return std::visit(platform::Overloaded{
                        [](const Parse& e) { return fmt::format("Parse({})", quoted(e.message)); },
                        [](const NoContent& e) { return fmt::format("NoContent({})", quoted(e.pattern)); },
                        [](const MultipleNode& e) { return fmt::format("MultipleNode({})", quoted(e.pattern)); },
                        [](const RootMultiMetaVar& e) {
                          return fmt::format("RootMultiMetaVar({})", quoted(e.pattern));
                        },
                        [](const InvalidKind& e) { return fmt::format("InvalidKind({})", e.error.debug()); },
                        [](const NoSelectorInContext& e) {
                          // Doubled braces are fmt's escape for a single literal brace; the output
                          // reads `NoSelectorInContext { context: ..., selector: ... }`.
                          return fmt::format("NoSelectorInContext {{ context: {}, selector: {} }}", quoted(e.context),
                                             quoted(e.selector));
                        },
                    },
                    value);
}

}  // namespace norvel_core

// Sentences of the kind-name error.
#include "norvel-core/kind_matcher_error.hpp"

#include <fmt/core.h>

#include "platform/reader/messages.hpp"

namespace norvel_core {

// Formats the name on each call through `one_line`, between backticks; `debug` passes the same
// field through `quoted` and adds no quotes itself.
std::string KindMatcherError::display() const {
  return fmt::format("Kind `{}` is invalid.", platform::reader::one_line(kind_name));
}

std::string KindMatcherError::debug() const {
  return fmt::format("InvalidKindName({})", platform::reader::quoted(kind_name));
}

}  // namespace norvel_core

// Display of a typed reader's error.
#include "platform/read_error.hpp"

#include <fmt/format.h>

#include "platform/reader/messages.hpp"

namespace platform {

std::string ReadError::display() const {
  std::string out;
  if (!path.empty()) out += reader::one_line(path) + ": ";
  out += message;
  if (position && !(position->line == 1 && position->column == 1)) {
    out += fmt::format(" at line {} column {}", position->line, position->column);
  }
  return out;
}

}  // namespace platform

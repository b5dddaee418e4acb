// Stops the process on a broken internal invariant.
#include "platform/invariant.hpp"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/reader/messages.hpp"

namespace platform {

void invariant_failure(std::string_view message) {
  // Written here rather than through the line writer of standard error (platform/io/output_lines.hpp), whose lock the
  // failing thread may hold; escaped as that writer escapes a line. One attempt: the process ends either way.
  const std::string line = reader::output_line_text("zarvek: internal error: " + std::string(message)) + "\n";
  (void)!::write(STDERR_FILENO, line.data(), line.size());
  std::abort();
}

}  // namespace platform

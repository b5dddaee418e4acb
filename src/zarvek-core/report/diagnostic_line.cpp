// The text line of a finding.
#include "zarvek-core/report/diagnostic_line.hpp"

#include <fmt/format.h>

#include "platform/reader/messages.hpp"
#include "zarvek-core/report/lint_report.hpp"

namespace zarvek_core {

// Builds the line in one buffer, the place first and the rest after it, so both forms share the
// same ending. The severity skips the escaping that the other texts get, because `severity_name`
// returns only fixed words.
std::string display_diagnostic_line(const Diagnostic& diagnostic) {
  using platform::reader::one_line;
  fmt::memory_buffer line;
  if (diagnostic.path.empty()) {
    fmt::format_to(std::back_inserter(line), "(change): ");
  } else {
    fmt::format_to(std::back_inserter(line), "{}:{}:{}: ", one_line(diagnostic.path), diagnostic.line,
                   diagnostic.column);
  }
  fmt::format_to(std::back_inserter(line), "{} [{}] {}", severity_name(diagnostic.severity), one_line(diagnostic.rule),
                 one_line(diagnostic.message));
  return fmt::to_string(line);
}

}  // namespace zarvek_core

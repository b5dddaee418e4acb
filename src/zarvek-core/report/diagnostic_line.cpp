// The text line of a finding.
#include "zarvek-core/report/diagnostic_line.hpp"

#include <fmt/format.h>

#include "zarvek-core/report/lint_report.hpp"

namespace zarvek_core {

platform::WriteResult display_diagnostic_line(const Diagnostic& diagnostic, platform::OutputWriter& out) {
  fmt::memory_buffer line;
  if (diagnostic.path.empty()) {
    fmt::format_to(std::back_inserter(line), "(change): ");
  } else {
    fmt::format_to(std::back_inserter(line), "{}:{}:{}: ", diagnostic.path, diagnostic.line, diagnostic.column);
  }
  fmt::format_to(std::back_inserter(line), "{} [{}] {}", severity_name(diagnostic.severity), diagnostic.rule,
                 diagnostic.message);
  return out.write(std::string_view(line.data(), line.size()));
}

}  // namespace zarvek_core

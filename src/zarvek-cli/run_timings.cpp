// The `--timings` lines.
#include "zarvek-cli/run_timings.hpp"

#include <fmt/format.h>

#include "zarvek-cli/error_output.hpp"

namespace zarvek_cli {

namespace {

// Formats the phases of an extension run as one line in milliseconds and prints it; 1,500,000 ns
// reads 1.50 ms.
double milliseconds(std::chrono::nanoseconds duration) { return static_cast<double>(duration.count()) / 1e6; }

}  // namespace

std::string extension_timings_line(std::string_view name, const ExtensionTimes& times) {
  // Summed before rounding, so the total can differ from the printed phases: three of 0.004 ms
  // each show 0.00, but the total shows 0.01.
  const auto total = times.start + times.lint + times.shutdown;
  return fmt::format("[timing] extension `{}`: start {:.2f} ms, lint {:.2f} ms, shutdown {:.2f} ms, total {:.2f} ms\n",
                     name, milliseconds(times.start), milliseconds(times.lint), milliseconds(times.shutdown),
                     milliseconds(total));
}

void print_extension_timings(std::string_view name, const ExtensionTimes& times) {
  print_text(extension_timings_line(name, times));
}

}  // namespace zarvek_cli

// The `--timings` lines of a lint run on standard error, each beginning with "[timing] ":
// each extension's start, lint and shutdown times. Called on the main thread after the work
// they measure; never fail.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace zarvek_cli {

// The three phases of one extension run; a phase that did not happen is zero.
struct ExtensionTimes {
  std::chrono::nanoseconds start{0};     // spawn and "initialize"
  std::chrono::nanoseconds lint{0};      // up to the end of the last (or the failing) "lint/files"
  std::chrono::nanoseconds shutdown{0};  // "shutdown" and the end of the process
};

std::string extension_timings_line(std::string_view name, const ExtensionTimes& times);

// Writes its line to standard error.
void print_extension_timings(std::string_view name, const ExtensionTimes& times);

}  // namespace zarvek_cli

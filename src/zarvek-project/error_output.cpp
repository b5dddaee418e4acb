// Errors, warnings and usage errors on standard error.
#include "zarvek-project/error_output.hpp"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "platform/io/output_lines.hpp"
#include "platform/process/standard_output.hpp"

namespace zarvek_project {

namespace {

// The error's lines, the first after `prefix`.
std::vector<std::string> prefixed_lines(std::string_view prefix, const platform::ChainedError& error) {
  // The prefix goes on the first line alone, so an error of three lines prints as one prefixed
  // line and two bare ones. `front()` relies on `display_lines()` giving at least one line.
  std::vector<std::string> lines = error.display_lines();
  lines.front().insert(0, prefix);
  return lines;
}

}  // namespace

void print_lines(std::span<const std::string> lines) { platform::write_error_lines(lines); }

void print_line(std::string_view line) {
  // The line writer takes a span of strings, so the view is copied into a local that lives until
  // the call returns, and the span of length 1 points at it.
  const std::string one(line);
  platform::write_error_lines({&one, 1});
}

void print_error(const platform::ChainedError& error) { print_lines(prefixed_lines("zarvek: ", error)); }

void print_warning(std::string_view message) { print_line(fmt::format("zarvek: warning: {}", message)); }

void print_warning(const platform::ChainedError& warning) { print_lines(prefixed_lines("zarvek: warning: ", warning)); }

platform::ChainedError stdout_write_error(const std::error_code& error) {
  return platform::ChainedError(error.message()).wrap("cannot write to standard output");
}

std::expected<void, platform::ChainedError> print_output_lines(std::span<const std::string> lines) {
  platform::StdoutWriter out;
  (void)platform::LineWriter(out).lines(lines);
  // The result of `lines()` is dropped above; a failure is reported from `finish()`, so this check
  // must stay before the success return.
  if (auto written = out.finish(); !written) return std::unexpected(stdout_write_error(written.error()));
  return {};
}

std::expected<void, platform::ChainedError> print_output_line(std::string_view line) {
  const std::string one(line);
  return print_output_lines({&one, 1});
}

void print_usage_error(const platform::cli::UsageError& error) {
  // With message "m" and no notes the list has five lines: "zarvek: m", a blank, the usage, a
  // blank, the hint. They go out in one call.
  std::vector<std::string> lines{fmt::format("zarvek: {}", error.message)};
  lines.insert(lines.end(), error.notes.begin(), error.notes.end());
  lines.insert(lines.end(), {"", fmt::format("Usage: {}", error.usage), "",
                             fmt::format("For more information, try `{}`.", error.help_command)});
  print_lines(lines);
}

}  // namespace zarvek_project

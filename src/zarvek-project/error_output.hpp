// The one place that writes the program's errors, warnings and notices on standard error: a failed command as
// "zarvek: " and its whole cause chain, a warning as "zarvek: warning: ", a usage error with the usage of its command.
// Each call is written with one write, so lines of different threads never mix. Every line goes through the line
// writer (platform/io/output_lines.hpp): what it quotes stays on its line with its controls escaped, and a message of
// several lines (a list of problems, an excerpt of a file) is handed to it as its lines.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/chained_error.hpp"
#include "platform/cli/usage.hpp"

namespace zarvek_project {

// "zarvek: {messages joined by ": "}"; a message of several lines keeps them, each a line of its own.
void print_error(const platform::ChainedError& error);

// "zarvek: warning: {message}".
void print_warning(std::string_view message);
// The same with an error's lines.
void print_warning(const platform::ChainedError& warning);

// "zarvek: {message}", a blank line, "Usage: {usage}", a blank line, "For more information, try `{help command}`.";
// the message's further lines follow its first.
void print_usage_error(const platform::cli::UsageError& error);

// "cannot write to standard output", wrapping the system's error.
platform::ChainedError stdout_write_error(const std::error_code& error);

// Writes the lines on standard output through the line writer (each stays one line, its controls escaped) and
// flushes them; a failed write is a `stdout_write_error`.
std::expected<void, platform::ChainedError> print_output_lines(std::span<const std::string> lines);
std::expected<void, platform::ChainedError> print_output_line(std::string_view line);

// Writes the lines on standard error, as they are given (a help text printed as an error, `[timing]` lines, a notice).
void print_lines(std::span<const std::string> lines);
void print_line(std::string_view line);

}  // namespace zarvek_project

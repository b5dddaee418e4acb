// The one place that writes the program's errors and warnings on standard error: a failed command as "zarvek: " and its
// whole cause chain, a warning as "zarvek: warning: ", a usage error with the usage of its command. Each is written
// with one call, so lines of different threads never mix. A message reaches the terminal without its control
// characters (`terminal_safe`), but for the line feeds of the program's own multi-line texts: the texts it quotes are
// put on one line where it is made (`one_line`, `escaped`), since only there can a quoted line feed be told from those.
#pragma once

#include <string_view>
#include <system_error>

#include "platform/chained_error.hpp"
#include "platform/cli/usage.hpp"

namespace zarvek_project {

// "zarvek: {messages joined by ": "}\n"; line breaks inside a message are kept, other control characters escaped.
void print_error(const platform::ChainedError& error);

// "zarvek: warning: {message}\n".
void print_warning(std::string_view message);

// "zarvek: {message}\n\nUsage: {usage}\n\nFor more information, try `{help command}`.\n".
void print_usage_error(const platform::cli::UsageError& error);

// "cannot write to standard output", wrapping the system's error.
platform::ChainedError stdout_write_error(const std::error_code& error);

// Writes `text` on standard error with its controls escaped but its line feeds (a help text
// printed as an error, lines the caller made); every other function here writes through it.
void print_text(std::string_view text);

}  // namespace zarvek_project

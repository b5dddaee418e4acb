// Errors, warnings and usage errors on standard error.
#include "zarvek-project/error_output.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <string>

#include "platform/reader/messages.hpp"

namespace zarvek_project {

void print_text(std::string_view text) {
  const std::string shown = platform::reader::terminal_safe(text);
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fflush(stderr);
}

void print_error(const platform::ChainedError& error) { print_text(fmt::format("zarvek: {}\n", error.display())); }

void print_warning(std::string_view message) { print_text(fmt::format("zarvek: warning: {}\n", message)); }

platform::ChainedError stdout_write_error(const std::error_code& error) {
  return platform::ChainedError(error.message()).wrap("cannot write to standard output");
}

void print_usage_error(const platform::cli::UsageError& error) {
  print_text(fmt::format("zarvek: {}\n\nUsage: {}\n\nFor more information, try `{}`.\n", error.message, error.usage,
                         error.help_command));
}

}  // namespace zarvek_project

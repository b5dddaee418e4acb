// The entry point of the `zarvek` program: parse the arguments, run the chosen command, and return its exit status.
#include <string>
#include <variant>
#include <vector>

#include "platform/alloc/out_of_memory.hpp"
#include "platform/cli/parse.hpp"
#include "platform/io/output_lines.hpp"
#include "platform/process/child_process.hpp"
#include "platform/process/standard_output.hpp"
#include "zarvek-cli/command_tree.hpp"
#include "zarvek-cli/commands.hpp"
#include "zarvek-project/error_output.hpp"

namespace {

// Help and version are the product of their call; a bare call's help is an error.
int answer(const platform::cli::ParserAnswer& answer) {
  if (answer.is_error) {
    zarvek_project::print_lines(answer.lines);
    return 2;
  }
  platform::StdoutWriter out;
  (void)platform::LineWriter(out).lines(answer.lines);
  if (auto written = out.finish(); !written) {
    zarvek_project::print_error(zarvek_project::stdout_write_error(written.error()));
    return 2;
  }
  return 0;
}

// Memory the system refuses is waited for while a parse gives some back, then is the failure of
// the work that asked for it where that work can do without it, and otherwise ends the program
// with a line on standard error and status 2. Installed before the program's other static
// objects are made, which ask for memory too: under a small limit on the address space the very
// first of them can be refused.
[[gnu::constructor(101)]] void handle_refused_memory_first() { platform::handle_refused_memory(); }

}  // namespace

int main(int argc, char** argv) {
  // A write to a closed pipe (an extension that has exited, a reader of our output that has stopped) must be an error
  // value, not the end of the linter.
  platform::ignore_sigpipe();
  const std::vector<std::string> args(argv, argv + argc);
  const auto outcome = zarvek_cli::parse_cli(args);
  if (const auto* usage = std::get_if<platform::cli::UsageError>(&outcome)) {
    zarvek_project::print_usage_error(*usage);
    return 2;
  }
  if (const auto* text = std::get_if<platform::cli::ParserAnswer>(&outcome)) return answer(*text);
  // Each child the command starts (an extension, a child `zarvek`, a judge) runs under a
  // keeper of its own, which ends it with all it started when the program ends, however it
  // ends (see `ChildProcess`): nothing here needs to outlive the command to clean up.
  return zarvek_cli::run_command(std::get<zarvek_cli::Cli>(outcome));
}

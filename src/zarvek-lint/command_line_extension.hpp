// The `--ext` stage of a lint run: one extension process, started from the command text the
// user gave, is sent the run's files of the languages it announced in batches, and its answers
// become findings; any failure becomes one run issue of kind "extension". Runs on the main
// thread, after the linting.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zarvek-core/diagnostic.hpp"
#include "zarvek-core/parallel_lint.hpp"
#include "zarvek-core/run_issue.hpp"

namespace zarvek_lint {

struct CommandLineExtensionRun {
  std::vector<zarvek_core::Diagnostic> findings;  // in batch order, then reply order
  std::optional<zarvek_core::RunIssue> issue;
};

// Splits `command` at white space into the program and its arguments (no quoting), starts it
// in the working folder, sends each kept file whose text is UTF-8 and whose language the
// extension announced, `batch` files per "lint/files" request (0 counts as 1), and shuts it
// down. A failed request discards the process and every finding of the stage. Findings on a
// file the extension was not sent, or of a rule it did not announce, are left out with a line
// on standard error. With `timings`, prints the stage's timing line whatever happened.
CommandLineExtensionRun run_command_line_extension(std::string_view command,
                                                   std::span<const zarvek_core::KeptFile> files, std::size_t batch,
                                                   bool timings);

}  // namespace zarvek_lint

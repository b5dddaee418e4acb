// The targets of a lint run from its PATHS arguments: folders are walked (their files linted
// while walked in the plain run, collected otherwise), any other argument is taken as a file
// once it opens; one that does not open is an `io-error` finding when that rule is active.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zarvek-core/diagnostic.hpp"
#include "zarvek-core/read_source.hpp"
#include "zarvek-core/run_issue.hpp"
#include "zarvek-lint/lint_args.hpp"
#include "zarvek-lint/lint_session.hpp"

namespace zarvek_lint {

struct LintTargets {
  std::vector<zarvek_core::LintPath> files;                // file arguments as given, then walked files
  std::vector<zarvek_core::Diagnostic> argument_findings;  // `io-error` findings of arguments
  std::vector<zarvek_core::Diagnostic> walk_findings;      // of the files linted while walked
  std::vector<zarvek_core::ReadIssue> issues;              // entries the walks could not read
  std::uint64_t files_checked = 0;                         // files linted while walked
};

// Never fails: every problem becomes a finding, an issue or nothing. `base` is the working
// folder, the base of shown paths.
LintTargets collect_lint_paths(const LintArgs& args, const LintSession& session, std::string_view base,
                               bool lint_while_walking);

// The `io-error` finding of an argument that cannot be opened.
zarvek_core::Diagnostic argument_io_error(std::string_view base, std::string_view argument, std::string message);

// Takes out of `issues` those that are a file's own (`file_finding`: a walked file that had
// become a link) and gives them as that file's `io-error` finding when `io_error_active`; the
// rest stay run issues, in their order.
std::vector<zarvek_core::Diagnostic> take_file_findings(std::vector<zarvek_core::ReadIssue>& issues,
                                                        bool io_error_active);

}  // namespace zarvek_lint

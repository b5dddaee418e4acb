// The `lint` command as `main` dispatches to it: from its options to its report and exit status.
#pragma once

#include <expected>

#include "platform/chained_error.hpp"
#include "zarvek-lint/lint_args.hpp"

namespace zarvek_lint {

// `lint`: 0 clean, 1 a finding of severity error, 2 a run issue.
std::expected<int, platform::ChainedError> run_lint(const LintArgs& args);

}  // namespace zarvek_lint

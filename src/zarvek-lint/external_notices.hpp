// External configuration notices: for each active rule that another tool enforces, the
// configuration fragments that the project's files must hold; each file that is missing, is
// not TOML or lacks its fragment becomes a file-level finding of the rule `external-config`.
#pragma once

#include <vector>

#include "zarvek-core/diagnostic.hpp"
#include "zarvek-lint/lint_session.hpp"

namespace zarvek_lint {

// In check order; none when `external-config` is not active. Never fails.
std::vector<zarvek_core::Diagnostic> external_config_notices(const LintSession& session);

}  // namespace zarvek_lint

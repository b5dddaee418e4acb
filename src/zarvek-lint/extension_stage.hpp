// The extension-rule stage of a lint run: the kept files grouped into one work per extension
// implementation that applies to them, every work run on a scoped thread of its own, and the
// results gathered in key order (rule id, then the implementation's position in its rule).
#pragma once

#include <span>
#include <vector>

#include "zarvek-core/diagnostic.hpp"
#include "zarvek-core/parallel_lint.hpp"
#include "zarvek-core/run_issue.hpp"
#include "zarvek-lint/lint_args.hpp"
#include "zarvek-lint/lint_session.hpp"

namespace zarvek_lint {

struct ExtensionStage {
  std::vector<zarvek_core::Diagnostic> findings;  // works in key order, each in reply order
  std::vector<zarvek_core::RunIssue> issues;      // one per failed work, in key order
};

// Only files whose text is UTF-8 reach an extension. With `--timings`, one line per work.
ExtensionStage run_extension_rules(const LintSession& session, const LintArgs& args,
                                   std::span<const zarvek_core::KeptFile> kept);

}  // namespace zarvek_lint

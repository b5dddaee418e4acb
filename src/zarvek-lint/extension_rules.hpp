// The project's extension rules in a lint run: which extension implementations apply to a
// path, the command line of an implementation, the worker that runs one implementation over
// every file it applies to, one reply for one editor buffer, and the filter that drops what an
// extension reports for rules that are not its own.
//
// Ownership: an `ExtensionWork` borrows its rule, implementation and texts from the run (the
// resolved rules and the kept files outlive every worker). Thread safety: one worker per work,
// each on its own thread; a worker reads only its work, the root and the catalog folders, and
// owns its extension process and findings. The functions that write to standard error are for
// the joining (main) thread, or for the language server's worker that owns the process (each
// line is written with one call).
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/chained_error.hpp"
#include "zarvek-catalog/rule.hpp"
#include "zarvek-config/resolved_rules.hpp"
#include "zarvek-core/diagnostic.hpp"
#include "zarvek-ext/extension_process.hpp"
#include "zarvek-lint/extension_run.hpp"
#include "zarvek-lint/path_frame.hpp"
#include "zarvek-lint/run_timings.hpp"
#include "zarvek-project/project.hpp"

namespace zarvek_lint {

// A catalog rule and one of its implementations of kind extension; both live in the
// `ResolvedRules` of the run.
struct ExtensionImpl {
  const zarvek_catalog::Rule* rule = nullptr;
  const zarvek_catalog::Implementation* implementation = nullptr;

  friend bool operator==(const ExtensionImpl&, const ExtensionImpl&) = default;
};

// The work of one extension implementation in one run.
struct ExtensionWork {
  const zarvek_catalog::Rule* rule = nullptr;
  const zarvek_catalog::Implementation* implementation = nullptr;
  std::vector<ExtensionText> files;  // the files it applies to, in the order of the run's files
};

// What a worker gives back.
struct ExtensionRunResult {
  std::vector<zarvek_core::Diagnostic> findings;  // none at all when a request failed
  ExtensionTimes times;
  std::optional<platform::ChainedError> error;
  const zarvek_catalog::Rule* rule = nullptr;  // whose result this is
  // Paths that findings named although the extension was not sent them (those findings are
  // left out); distinct, in byte order. The joining thread reports them.
  std::vector<std::string> unsent_paths;
  // Paths of findings that end before they start (left out too); distinct, in byte order.
  std::vector<std::string> backward_paths;
};

// The (rule, implementation) pairs of kind extension that apply to `path` (relative to the
// working folder, made root-relative through `frame`): none
// when the configuration's `languages` is not empty and does not hold the path's language;
// otherwise, for each rule `rules_for_path` gives for the root-relative path, in order, its
// implementations of kind extension, in order.
std::vector<ExtensionImpl> extension_impls_for_path(const zarvek_config::ResolvedRules& rules, const PathFrame& frame,
                                                    std::string_view path);

// The words that start the implementation: those of its `command`; "uv", "run", "--script"
// and the script for python; "node" and the script for node. The script lies in the rule's
// folder of its project catalog: `catalog_dirs` of the catalog, the family, the id after
// "{catalog}/", then `file`. A missing piece fails with "`{rule}` has no {piece}".
std::expected<std::vector<std::string>, std::string> extension_command(
    const zarvek_project::ProjectCatalogs& catalog_dirs, const zarvek_catalog::Rule& rule,
    const zarvek_catalog::Implementation& impl);

// Runs the work's implementation in the folder `root` (its script named by an absolute path)
// and sends its files in requests of `batch` files (0 counts as 1), then shuts it down. Never fails as a call: a
// failure is the result's error, and a failed request leaves no finding at all.
ExtensionRunResult run_extension_worker(const ExtensionWork& work, const std::filesystem::path& root,
                                        const zarvek_project::ProjectCatalogs& catalog_dirs, std::size_t batch);

// One "lint/files" request for one buffer; its findings on the buffer, or the request's error.
// Findings on another path, and findings that end before they start, are left out, each path
// with the line that a lint run writes for it (`report_unsent_paths`,
// `report_backward_findings`) naming the answering extension `name`.
std::expected<std::vector<zarvek_core::Diagnostic>, platform::ChainedError> diagnostics_from_extension_reply(
    zarvek_ext::ExtensionProcess& process, std::string_view name, std::string_view path, std::string_view text);

// The findings of `rule_id`, in order; for every other rule id among them, distinct and in
// byte order, one line "zarvek: `{rule_id}` answered with a finding of `{other}`: left out"
// on standard error.
std::vector<zarvek_core::Diagnostic> drop_foreign_extension_findings(std::string_view rule_id,
                                                                     std::vector<zarvek_core::Diagnostic> findings);

}  // namespace zarvek_lint

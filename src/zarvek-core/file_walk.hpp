// The file walks of a lint run: the files of a folder that the run takes (those that some check
// selects, or with `--ext` every file that has a language), linting each file as the walk finds
// it, the files that `extend-include` brings back from what ignore files hide, and every regular
// file of a folder. Folders with the names of tools' caches and version-control data are never
// entered below the walked folder.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/pool/worker_pool.hpp"
#include "platform/walk/directory_walk.hpp"
#include "zarvek-core/lint_engine.hpp"
#include "zarvek-core/parallel_lint.hpp"
#include "zarvek-core/run_issue.hpp"

namespace zarvek_core {

struct WalkOutput {
  std::vector<std::string> files;     // walked folder joined with the names below it, in path component order
  std::vector<ReadIssue> issues;      // sorted by path
  std::vector<std::string> included;  // display paths that `extend-include` accepts, in no fixed order
};

// One of the 26 folder names a walk never enters (".git", ".venv", ".mypy_cache", ...),
// compared exactly.
bool is_skipped_dir_name(std::string_view name);

// Whether any "/"-separated component of the path is a skipped folder name.
bool in_skipped_dir(std::string_view path);

// Whether the walk leaves the entry out: never the walked folder itself; an entry with a
// skipped folder name; otherwise what the engine's `is_excluded` says of its display path.
bool is_skipped_entry(const LintEngine& engine, std::string_view base, const platform::walk::WalkEntry& entry);

// Which walked files a run takes: those that some check selects, and with `every_language` also
// every other file that has a language (`language_of_path`), as a file named on the command line
// is sent to the extension of `--ext` whatever checks select it.
struct WalkTargets {
  bool every_language = false;
};

// The files below `folder` that the run takes, honouring ignore files.
WalkOutput walk_lint_targets(const std::string& folder, std::string_view base, const LintEngine& engine,
                             WalkTargets targets = {});

// Lints each selected file below `folder` on the workers of `pool` while the walk (on as many
// threads of its own) is still listing folders, the largest file found so far first.
LintOutput walk_and_lint(const LintEngine& engine, std::string_view base, const std::string& folder,
                         const platform::WorkerPool& pool = platform::WorkerPool::process());

// The files below `folder`, ignore files not honoured, that `extend-include` accepts, that the
// run takes and whose display paths are not in `found` (what the first walk found).
WalkOutput walk_lint_targets_except(const std::string& folder, std::string_view base, const LintEngine& engine,
                                    const std::unordered_set<std::string>& found, WalkTargets targets = {});

// Filters of `walk_all_files`, both given display paths relative to the walked folder.
struct AllFilesFilters {
  std::function<bool(std::string_view path, bool is_folder)> keep_entry;  // false: leave the entry (and what is below)
  std::function<bool(std::string_view path)> keep_file;
};

// Every regular file below `folder`, as display paths relative to it, sorted as bytes; the
// ignore files above it count as `ancestors` says.
std::vector<std::string> walk_all_files(const std::string& folder, const std::optional<AllFilesFilters>& filters,
                                        const platform::SearchTrust& ancestors = {});

// Sorts paths component by component, each component compared as bytes ("a/b" before "a-b").
void sort_by_components(std::vector<std::string>& paths);

}  // namespace zarvek_core

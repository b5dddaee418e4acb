// Linting and reading a list of files in parallel on the worker pool, one task per file, the
// largest files started first; results come back in the order of the list.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pool/worker_pool.hpp"
#include "zarvek-core/lint_engine.hpp"
#include "zarvek-core/read_source.hpp"
#include "zarvek-core/run_issue.hpp"

namespace zarvek_core {

struct LintOutput {
  std::vector<Diagnostic> diagnostics;  // sorted by path, start and rule id
  std::vector<ReadIssue> issues;        // sorted by path
  std::vector<std::string> included;    // display paths that `extend-include` brings in (walks only)
  std::uint64_t files_checked = 0;      // files that were examined (a Read result)
};

// A display path and an owned copy of the file's bytes (empty when not read or binary).
struct KeptFile {
  std::string path;
  std::string bytes;
  bool binary = false;  // read and found binary: its empty bytes are not its content

  friend bool operator==(const KeptFile&, const KeptFile&) = default;
};

// The text that the stages after linting (extensions, their suppression comments) may use: the
// bytes of a file that is not binary and is valid UTF-8; none otherwise.
std::optional<std::string_view> kept_text(const KeptFile& file);

// What one file gave.
struct FileResult {
  bool checked = false;  // it gave a Read result
  std::vector<Diagnostic> findings;
  std::optional<ReadIssue> issue;
};

// Counts the checked files, concatenates the findings and sorts them by path, start and rule
// id, sorts the issues by path; both sorts stable.
LintOutput merge_file_results(std::vector<FileResult> results);

// Lints every file.
LintOutput lint_files(const LintEngine& engine, std::string_view base, std::span<const LintPath> paths,
                      const platform::WorkerPool& pool = platform::WorkerPool::process());

// Lints every file and keeps the content of each that gave a Read result (read also for the
// extension rules), in the order of `paths`.
struct KeptLint {
  std::vector<KeptFile> files;
  LintOutput output;
};
KeptLint lint_files_keeping_text(const LintEngine& engine, std::string_view base, std::span<const LintPath> paths,
                                 const platform::WorkerPool& pool = platform::WorkerPool::process());

// A file read for the result cache: its key (`cache_file_key` of its display path, the path as the rules see it, its
// bytes and binary flag),
// and the file, whose bytes are empty unless they were kept.
struct KeyedFile {
  KeptFile file;
  std::string key;

  friend bool operator==(const KeyedFile&, const KeyedFile&) = default;
};

// Reads without linting, keying every file read from the read buffer as it comes in; a file's
// bytes are copied out only when `keep_bytes(key)` asks for them, so that a run answered by
// the cache never holds the tree in memory. The files and the issues, both in the order of
// `paths`.
struct ReadFiles {
  std::vector<KeyedFile> files;
  std::vector<ReadIssue> issues;
};
ReadFiles read_files(const LintEngine& engine, std::string_view base, std::span<const LintPath> paths,
                     const std::function<bool(std::string_view key)>& keep_bytes,
                     const platform::WorkerPool& pool = platform::WorkerPool::process());

// The findings of a file's content: the path rules for a binary file (whose bytes are not its
// content), otherwise `lint_bytes`. Every way of linting a read file goes through it, so that a
// cached run finds what a plain one does.
std::vector<Diagnostic> lint_content(const LintEngine& engine, std::string_view path, std::string_view bytes,
                                     bool binary, const RuleSelection& selection);

// The findings of a file that gave a Read result: none without a selection, else `lint_content`.
std::vector<Diagnostic> lint_read_source(const LintEngine& engine, const SourceRead::Read& read);

}  // namespace zarvek_core

// The three parallel drivers and the merge of their per-file results. Before linting, the
// files whose content is read are measured, so that the pool starts the largest first: one
// big file started last would otherwise set the wall time of the whole run alone. Reading
// without linting takes the files as listed: reading and hashing a file is quick and even, and
// measuring every file first would cost a good part of what it orders.
#include "zarvek-core/parallel_lint.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <numeric>

#include "platform/read_file.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-core/cache/cache_key.hpp"

namespace zarvek_core {

namespace {

// The plans of all files, and the order in which to take them: largest content first.
struct Schedule {
  std::vector<SourcePlan> plans;
  std::vector<std::size_t> order;
};

Schedule schedule(const LintEngine& engine, std::string_view base, std::span<const LintPath> paths, bool for_extensions,
                  const platform::WorkerPool& pool) {
  Schedule schedule;
  std::vector<std::uint64_t> sizes(paths.size(), 0);
  schedule.plans = pool.map<SourcePlan>(paths.size(), [&](std::size_t i, std::size_t) {
    SourcePlan plan = plan_source(engine, base, paths[i].path, for_extensions);
    struct stat info {};
    const int flags = paths[i].follow_links ? 0 : AT_SYMLINK_NOFOLLOW;
    if (plan.read && ::fstatat(AT_FDCWD, paths[i].path.c_str(), &info, flags) == 0 && S_ISREG(info.st_mode)) {
      sizes[i] = static_cast<std::uint64_t>(info.st_size);
    }
    return plan;
  });
  schedule.order.resize(paths.size());
  std::iota(schedule.order.begin(), schedule.order.end(), std::size_t{0});
  std::stable_sort(schedule.order.begin(), schedule.order.end(),
                   [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
  return schedule;
}

// Runs `per_file(i, read)` for each file in schedule order, on one read buffer per worker;
// `i` is the file's position in `paths`.
template <class PerFile>
void for_each_source(const LintEngine& engine, std::string_view base, std::span<const LintPath> paths,
                     bool for_extensions, const platform::WorkerPool& pool, PerFile&& per_file) {
  Schedule plan = schedule(engine, base, paths, for_extensions, pool);
  std::vector<ReadBuffer> buffers(pool.thread_count());
  pool.for_each_index(paths.size(), [&](std::size_t k, std::size_t slot) {
    const std::size_t i = plan.order[k];
    per_file(i, read_planned_source(std::move(plan.plans[i]), AT_FDCWD, paths[i].path, paths[i].follow_links,
                                    buffers[slot]));
  });
}

// A copy of the bytes read, or the file's read issue when memory runs out for it: reading the
// file fitted, keeping it twice may not.
std::expected<std::string, ReadIssue> copy_of_bytes(const SourceRead::Read& read) {
  try {
    return std::string(read.bytes);
  } catch (const std::bad_alloc&) {
    return std::unexpected(ReadIssue{read.path, make_error_code(platform::FileReadError::TooLarge).message()});
  }
}

}  // namespace

std::vector<Diagnostic> lint_content(const LintEngine& engine, std::string_view path, std::string_view bytes,
                                     bool binary, const RuleSelection& selection) {
  if (binary) return run_path_rules(engine, path, selection);
  return lint_bytes(engine, path, bytes, selection);
}

std::vector<Diagnostic> lint_read_source(const LintEngine& engine, const SourceRead::Read& read) {
  if (!read.selection) return {};
  return lint_content(engine, read.path, read.bytes, read.binary, *read.selection);
}

std::optional<std::string_view> kept_text(const KeptFile& file) {
  if (file.binary || !platform::is_valid_utf8(file.bytes)) return std::nullopt;
  return file.bytes;
}

LintOutput merge_file_results(std::vector<FileResult> results) {
  LintOutput output;
  for (FileResult& result : results) {
    if (result.checked) ++output.files_checked;
    std::move(result.findings.begin(), result.findings.end(), std::back_inserter(output.diagnostics));
    if (result.issue) output.issues.push_back(std::move(*result.issue));
  }
  sort_by_path_start_and_rule(output.diagnostics);
  std::stable_sort(output.issues.begin(), output.issues.end(),
                   [](const ReadIssue& a, const ReadIssue& b) { return a.path < b.path; });
  return output;
}

LintOutput lint_files(const LintEngine& engine, std::string_view base, std::span<const LintPath> paths,
                      const platform::WorkerPool& pool) {
  std::vector<FileResult> results(paths.size());
  for_each_source(engine, base, paths, false, pool, [&](std::size_t i, const SourceRead& read) {
    if (const auto* done = std::get_if<SourceRead::Read>(&read.outcome)) {
      results[i].checked = true;
      results[i].findings = lint_read_source(engine, *done);
    } else if (const auto* failure = std::get_if<SourceRead::Failed>(&read.outcome)) {
      results[i].issue = failure->issue;
    }
  });
  return merge_file_results(std::move(results));
}

KeptLint lint_files_keeping_text(const LintEngine& engine, std::string_view base, std::span<const LintPath> paths,
                                 const platform::WorkerPool& pool) {
  std::vector<FileResult> results(paths.size());
  std::vector<std::optional<KeptFile>> kept(paths.size());
  for_each_source(engine, base, paths, true, pool, [&](std::size_t i, const SourceRead& read) {
    if (const auto* done = std::get_if<SourceRead::Read>(&read.outcome)) {
      auto bytes = copy_of_bytes(*done);
      if (!bytes) {
        results[i].issue = std::move(bytes.error());
        return;
      }
      results[i].checked = true;
      results[i].findings = lint_read_source(engine, *done);
      kept[i] = KeptFile{done->path, std::move(*bytes), done->binary};
    } else if (const auto* failure = std::get_if<SourceRead::Failed>(&read.outcome)) {
      results[i].issue = failure->issue;
    }
  });
  KeptLint out;
  for (auto& file : kept) {
    if (file) out.files.push_back(std::move(*file));
  }
  out.output = merge_file_results(std::move(results));
  return out;
}

ReadFiles read_files(const LintEngine& engine, std::string_view base, std::span<const LintPath> paths,
                     const std::function<bool(std::string_view key)>& keep_bytes, const platform::WorkerPool& pool) {
  std::vector<std::optional<KeyedFile>> kept(paths.size());
  std::vector<std::optional<ReadIssue>> issues(paths.size());
  std::vector<ReadBuffer> buffers(pool.thread_count());
  pool.for_each_index(paths.size(), [&](std::size_t i, std::size_t slot) {
    const SourceRead read = read_planned_source(plan_reading_source(engine, base, paths[i].path), AT_FDCWD,
                                                paths[i].path, paths[i].follow_links, buffers[slot]);
    if (const auto* done = std::get_if<SourceRead::Read>(&read.outcome)) {
      KeyedFile file{KeptFile{done->path, {}, done->binary},
                     cache_file_key(done->path, rule_path_of(engine, done->path), done->bytes, done->binary)};
      if (keep_bytes(file.key)) {
        auto bytes = copy_of_bytes(*done);
        if (!bytes) {
          issues[i] = std::move(bytes.error());
          return;
        }
        file.file.bytes = std::move(*bytes);
      }
      kept[i] = std::move(file);
    } else if (const auto* failure = std::get_if<SourceRead::Failed>(&read.outcome)) {
      issues[i] = failure->issue;
    }
  });
  ReadFiles out;
  for (auto& file : kept) {
    if (file) out.files.push_back(std::move(*file));
  }
  for (auto& issue : issues) {
    if (issue) out.issues.push_back(std::move(*issue));
  }
  return out;
}

}  // namespace zarvek_core

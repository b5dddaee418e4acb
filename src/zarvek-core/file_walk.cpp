// The visitors of the four walks and the merge of their per-thread results. The walk that lints
// lists folders on its own threads while the pool's workers lint what it has found, the largest
// file first: a folder's files are not tied to the thread that listed it, and a big file found
// late in a listing does not start last.
#include "zarvek-core/file_walk.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <thread>

#include "platform/pool/largest_first_queue.hpp"
#include "platform/thread/thread_start.hpp"
#include "zarvek-core/paths.hpp"
#include "zarvek-core/read_source.hpp"

namespace zarvek_core {

namespace {

using platform::walk::EntryType;
using platform::walk::WalkAction;
using platform::walk::WalkEntry;
using platform::walk::WalkError;

constexpr std::array<std::string_view, 26> kSkippedDirNames{".hg",           ".git",
                                                            ".svn",          ".bzr",
                                                            ".nox",          ".tox",
                                                            ".eggs",         ".venv",
                                                            ".idea",         ".next",
                                                            ".pyenv",        ".cache",
                                                            ".direnv",       ".pytype",
                                                            ".vscode",       ".zarvek",
                                                            ".gradle",       ".agents",
                                                            ".claude",       ".pants.d",
                                                            ".terraform",    ".mypy_cache",
                                                            ".ruff_cache",   ".git-rewrite",
                                                            ".pytest_cache", ".ipynb_checkpoints"};

// Whether the run takes the walked file: a check selects it, or it has a language and every
// such file is taken.
bool taken(const LintEngine& engine, std::string_view display, WalkTargets targets) {
  if (rule_selection_for_path(engine, display)) return true;
  return targets.every_language && language_of_path(display).has_value();
}

// The issue of a walk error: a vanished entry gives none.
std::optional<ReadIssue> issue_of(std::string_view base, const WalkError& error) {
  if (error.error == std::errc::no_such_file_or_directory) return std::nullopt;
  return ReadIssue{display_path(base, error.path), error.error.message()};
}

void sort_issues(std::vector<ReadIssue>& issues) {
  std::stable_sort(issues.begin(), issues.end(),
                   [](const ReadIssue& a, const ReadIssue& b) { return a.path < b.path; });
}

// The lists one thread of a walk fills, appended once to the walk's shared lists when the
// thread is done.
template <class Lists>
class MergingVisitor : public platform::walk::WalkVisitor {
 public:
  MergingVisitor(Lists& shared, std::mutex& lock) : shared_(shared), lock_(lock) {}
  void finish() override {
    const std::lock_guard guard(lock_);
    shared_.append(std::move(local_));
  }

 protected:
  Lists local_;

 private:
  Lists& shared_;
  std::mutex& lock_;
};

// What the target walks collect.
struct TargetLists {
  std::vector<std::string> files;
  std::vector<ReadIssue> issues;
  std::vector<std::string> included;
  void append(TargetLists&& other) {
    std::move(other.files.begin(), other.files.end(), std::back_inserter(files));
    std::move(other.issues.begin(), other.issues.end(), std::back_inserter(issues));
    std::move(other.included.begin(), other.included.end(), std::back_inserter(included));
  }
  WalkOutput output() && {
    sort_by_components(files);
    sort_issues(issues);
    return WalkOutput{std::move(files), std::move(issues), std::move(included)};
  }
};

// The visitors of the two target walks: they see the engine and the base, and turn walk
// errors into issues.
class TargetWalkVisitor : public MergingVisitor<TargetLists> {
 public:
  TargetWalkVisitor(TargetLists& shared, std::mutex& lock, const LintEngine& engine, std::string_view base,
                    WalkTargets targets)
      : MergingVisitor(shared, lock), engine_(engine), base_(base), targets_(targets) {}
  void error(const WalkError& error) override {
    if (auto issue = issue_of(base_, error)) local_.issues.push_back(std::move(*issue));
  }

 protected:
  const LintEngine& engine_;
  std::string_view base_;
  WalkTargets targets_;
};

class TargetVisitor final : public TargetWalkVisitor {
 public:
  using TargetWalkVisitor::TargetWalkVisitor;

  WalkAction visit(const WalkEntry& entry) override {
    if (is_skipped_entry(engine_, base_, entry)) return WalkAction::Skip;
    if (entry.type != EntryType::File) return WalkAction::Continue;
    std::string display = display_path(base_, entry.path);
    if (!taken(engine_, display, targets_)) return WalkAction::Continue;
    if (engine_.is_included && engine_.is_included(display, false)) local_.included.push_back(std::move(display));
    local_.files.emplace_back(entry.path);
    return WalkAction::Continue;
  }
};

class ExceptVisitor final : public TargetWalkVisitor {
 public:
  ExceptVisitor(TargetLists& shared, std::mutex& lock, const LintEngine& engine, std::string_view base,
                WalkTargets targets, const std::unordered_set<std::string>& found)
      : TargetWalkVisitor(shared, lock, engine, base, targets), found_(found) {}

  WalkAction visit(const WalkEntry& entry) override {
    std::string display = display_path(base_, entry.path);
    if (entry.depth > 0) {
      if (entry.name == ".git") return WalkAction::Skip;
      const bool is_folder = entry.type == EntryType::Folder;
      if (engine_.is_excluded && engine_.is_excluded(display, is_folder)) return WalkAction::Skip;
      if (is_folder) {
        const bool on_the_way = engine_.is_included && engine_.may_hold_included && engine_.may_hold_included(display);
        return on_the_way ? WalkAction::Continue : WalkAction::Skip;
      }
    }
    if (entry.type == EntryType::File && engine_.is_included && engine_.is_included(display, false) &&
        !found_.contains(display) && taken(engine_, display, targets_)) {
      local_.files.emplace_back(entry.path);
    }
    return WalkAction::Continue;
  }

 private:
  const std::unordered_set<std::string>& found_;
};

// A file the walk found and a worker of the pool is to read and lint.
struct FoundFile {
  SourcePlan plan;
  std::string path;
};

// What the walk that lints collects on its own threads: the walk's issues and the included
// paths; the files themselves go to the queue.
struct FoundLists {
  std::vector<FileResult> results;
  std::vector<std::string> included;
  void append(FoundLists&& other) {
    std::move(other.results.begin(), other.results.end(), std::back_inserter(results));
    std::move(other.included.begin(), other.included.end(), std::back_inserter(included));
  }
};

class FindingVisitor final : public MergingVisitor<FoundLists> {
 public:
  FindingVisitor(FoundLists& shared, std::mutex& lock, const LintEngine& engine, std::string_view base,
                 platform::LargestFirstQueue<FoundFile>& queue)
      : MergingVisitor(shared, lock), engine_(engine), base_(base), queue_(queue) {}

  WalkAction visit(const WalkEntry& entry) override {
    if (is_skipped_entry(engine_, base_, entry)) return WalkAction::Skip;
    if (entry.type != EntryType::File) return WalkAction::Continue;
    SourcePlan plan = plan_source(engine_, base_, entry.path, false);
    if (!plan.selection) return WalkAction::Continue;
    if (engine_.is_included && engine_.is_included(plan.display, false)) local_.included.push_back(plan.display);
    // the size orders the work; a file that cannot be measured now fails or vanishes when read
    std::uint64_t size = 0;
    struct stat info {};
    if (plan.read && ::fstatat(entry.folder_fd, std::string(entry.name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      size = static_cast<std::uint64_t>(info.st_size);
    }
    queue_.push(size, FoundFile{std::move(plan), std::string(entry.path)});
    return WalkAction::Continue;
  }
  void error(const WalkError& error) override {
    if (auto issue = issue_of(base_, error)) local_.results.push_back(FileResult{false, {}, std::move(*issue)});
  }

 private:
  const LintEngine& engine_;
  std::string_view base_;
  platform::LargestFirstQueue<FoundFile>& queue_;
};

struct AllFilesLists {
  std::vector<std::string> paths;
  void append(AllFilesLists&& other) { std::move(other.paths.begin(), other.paths.end(), std::back_inserter(paths)); }
};

class AllFilesVisitor final : public MergingVisitor<AllFilesLists> {
 public:
  AllFilesVisitor(AllFilesLists& shared, std::mutex& lock, const std::string& folder,
                  const std::optional<AllFilesFilters>& filters)
      : MergingVisitor(shared, lock), folder_(folder), filters_(filters) {}

  WalkAction visit(const WalkEntry& entry) override {
    if (entry.depth == 0) return WalkAction::Continue;
    if (is_skipped_dir_name(entry.name)) return WalkAction::Skip;
    std::string display = display_path(folder_, entry.path);
    const bool is_folder = entry.type == EntryType::Folder;
    if (filters_ && filters_->keep_entry && !filters_->keep_entry(display, is_folder)) return WalkAction::Skip;
    if (entry.type == EntryType::File && !(filters_ && filters_->keep_file && !filters_->keep_file(display))) {
      local_.paths.push_back(std::move(display));
    }
    return WalkAction::Continue;
  }
  void error(const WalkError&) override {}

 private:
  const std::string& folder_;
  const std::optional<AllFilesFilters>& filters_;
};

template <class Visitor, class Lists, class... Args>
Lists run_walk(const std::string& folder, const platform::walk::WalkOptions& options, Args&... args) {
  Lists lists;
  std::mutex lock;
  platform::walk::walk_directory(folder, options, [&] { return std::make_unique<Visitor>(lists, lock, args...); });
  return lists;
}

// Component by component, each compared as bytes; a path that is a prefix of another sorts first.
bool component_less(std::string_view a, std::string_view b) {
  while (!a.empty() && !b.empty()) {
    const std::size_t a_end = std::min(a.find('/'), a.size());
    const std::size_t b_end = std::min(b.find('/'), b.size());
    const int order = a.substr(0, a_end).compare(b.substr(0, b_end));
    if (order != 0) return order < 0;
    a.remove_prefix(std::min(a_end + 1, a.size()));
    b.remove_prefix(std::min(b_end + 1, b.size()));
  }
  return a.empty() && !b.empty();
}

}  // namespace

bool is_skipped_dir_name(std::string_view name) {
  return std::find(kSkippedDirNames.begin(), kSkippedDirNames.end(), name) != kSkippedDirNames.end();
}

bool in_skipped_dir(std::string_view path) {
  while (true) {
    const std::size_t slash = path.find('/');
    if (is_skipped_dir_name(path.substr(0, slash))) return true;
    if (slash == std::string_view::npos) return false;
    path.remove_prefix(slash + 1);
  }
}

bool is_skipped_entry(const LintEngine& engine, std::string_view base, const WalkEntry& entry) {
  if (entry.depth == 0) return false;
  if (is_skipped_dir_name(entry.name)) return true;
  if (!engine.is_excluded) return false;
  return engine.is_excluded(display_path(base, entry.path), entry.type == EntryType::Folder);
}

void sort_by_components(std::vector<std::string>& paths) {
  std::stable_sort(paths.begin(), paths.end(), component_less);
}

WalkOutput walk_lint_targets(const std::string& folder, std::string_view base, const LintEngine& engine,
                             WalkTargets targets) {
  platform::walk::WalkOptions options;
  options.ancestors = engine.ancestor_trust;
  return run_walk<TargetVisitor, TargetLists>(folder, options, engine, base, targets).output();
}

LintOutput walk_and_lint(const LintEngine& engine, std::string_view base, const std::string& folder,
                         const platform::WorkerPool& pool) {
  platform::LargestFirstQueue<FoundFile> queue;
  FoundLists found;
  const auto walk = [&] {
    platform::walk::WalkOptions options;
    options.threads = pool.thread_count();
    options.ancestors = engine.ancestor_trust;
    found = run_walk<FindingVisitor, FoundLists>(folder, options, engine, base, queue);
    queue.close();
  };
  // Where the system refuses the walk a thread of its own, the files are all found first and
  // linted afterwards.
  auto walker = platform::start_thread(walk);
  if (!walker) walk();
  // Every worker lints until the walk has ended and the queue is empty; the biggest file known
  // is always taken next.
  std::vector<std::vector<FileResult>> linted(pool.thread_count());
  std::vector<ReadBuffer> buffers(pool.thread_count());
  pool.for_each_index(pool.thread_count(), [&](std::size_t, std::size_t slot) {
    while (auto file = queue.take()) {
      const SourceRead read = read_planned_source(std::move(file->plan), AT_FDCWD, file->path, false, buffers[slot]);
      if (const auto* done = std::get_if<SourceRead::Read>(&read.outcome)) {
        linted[slot].push_back(FileResult{true, lint_read_source(engine, *done), std::nullopt});
      } else if (const auto* failure = std::get_if<SourceRead::Failed>(&read.outcome)) {
        linted[slot].push_back(FileResult{false, {}, failure->issue});
      }
    }
  });
  if (walker) walker->join();
  for (auto& results : linted) std::move(results.begin(), results.end(), std::back_inserter(found.results));
  LintOutput output = merge_file_results(std::move(found.results));
  output.included = std::move(found.included);
  return output;
}

WalkOutput walk_lint_targets_except(const std::string& folder, std::string_view base, const LintEngine& engine,
                                    const std::unordered_set<std::string>& found, WalkTargets targets) {
  platform::walk::WalkOptions options;
  options.ignore_files = false;
  TargetLists lists = run_walk<ExceptVisitor, TargetLists>(folder, options, engine, base, targets, found);
  lists.included.clear();
  return std::move(lists).output();
}

std::vector<std::string> walk_all_files(const std::string& folder, const std::optional<AllFilesFilters>& filters,
                                        const platform::SearchTrust& ancestors) {
  platform::walk::WalkOptions options;
  options.ancestors = ancestors;
  auto paths = run_walk<AllFilesVisitor, AllFilesLists>(folder, options, folder, filters).paths;
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace zarvek_core

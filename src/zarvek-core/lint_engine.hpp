// `LintEngine`: the per-run object that decides which checks run on a path
// (`rule_selection_for_path`) and runs them on one file (`lint_document` and its entries),
// with optional per-rule timings.
//
// Ownership: the lint session builds the engine once, before any parallel work, and owns it;
// the native rule objects, the structural rules and the suppression context belong to it.
// Thread safety: once built, any number of threads may select and lint at the same time; the
// only shared writes are the timing counters (relaxed atomic additions, read after the run) and
// the scan's run issues (a locked log, read after the run).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/io/search_trust.hpp"
#include "platform/walk/directory_walk.hpp"
#include "zarvek-core/diagnostic.hpp"
#include "zarvek-core/document.hpp"
#include "zarvek-core/native/native_rule.hpp"
#include "zarvek-core/scan_issues.hpp"
#include "zarvek-core/suppress/scan_suppressions.hpp"
#include "zarvek-core/suppress/suppression_context.hpp"
#include "zarvek-norvel/language.hpp"
#include "zarvek-norvel/rule_set.hpp"

namespace zarvek_core {

// What runs on one path.
struct RuleSelection {
  std::vector<std::size_t> rules;   // native rule indices, in the order the path's rules gave them
  bool has_language_group = false;  // the structural scan runs
  bool read_text = false;           // the file's content must be read

  friend bool operator==(const RuleSelection&, const RuleSelection&) = default;
};

enum class TimingKind { Native, Syntax, Suppressions };

// "native", "syntax" or "suppressions".
std::string_view timing_kind_name(TimingKind kind);

struct RuleTiming {
  std::string name;  // a rule id, or "suppression-comments"
  std::uint64_t nanos = 0;
  std::uint64_t files = 0;
  TimingKind kind = TimingKind::Native;

  friend bool operator==(const RuleTiming&, const RuleTiming&) = default;
};

// One slot per native rule, in the order of the rules, and a last one for the suppression scan.
struct TimingCounters {
  explicit TimingCounters(std::size_t slots) : nanos(slots), files(slots) {}
  std::vector<std::atomic<std::uint64_t>> nanos;
  std::vector<std::atomic<std::uint64_t>> files;
  // What the suppression scan had the grammar parse for comments (`CommentParse`): the files it
  // parsed, those of them parsed only around their markers, the bytes parsed, and the size of
  // those files.
  std::atomic<std::uint64_t> comment_files{0};
  std::atomic<std::uint64_t> comment_region_files{0};
  std::atomic<std::uint64_t> comment_bytes_parsed{0};
  std::atomic<std::uint64_t> comment_file_bytes{0};
};

struct LintEngine {
  // The objects of the active native rules; a rule's index here is its index in selections
  // and timings.
  std::vector<std::unique_ptr<NativeRule>> native_rules;
  // The compiled structural rules of the run with their language groups; never null (an empty
  // set runs nothing). Held by pointer, so the set stays where it is when the engine moves.
  std::unique_ptr<zarvek_norvel::NorvelRuleSet> rule_set = std::make_unique<zarvek_norvel::NorvelRuleSet>();
  // Absent: no suppression scan runs.
  std::optional<SuppressionContext> suppressions;
  // Null when timing is off.
  std::unique_ptr<TimingCounters> timings;
  // The run issues of the structural scan, collected for the lint command; null: not collected
  // (an editor session takes each buffer's issues from `lint_buffer` instead).
  std::unique_ptr<ScanIssueLog> scan_issues;

  // The path callbacks the lint session installs; an empty function is an absent one. Each
  // gets the path as the engine was given it and may run on many threads at once.
  // The indices of the native rules that apply to a path (absent: all of them).
  std::function<std::vector<std::size_t>(std::string_view path)> rules_of_path;
  // Whether `extend-exclude` matches the path itself.
  std::function<bool(std::string_view path, bool is_folder)> is_excluded;
  // Whether `extend-exclude` matches the path (a folder when `is_folder`) or a folder above it.
  std::function<bool(std::string_view path, bool is_folder)> is_excluded_or_under;
  // Whether `extend-include` matches the path (a folder when `is_folder`) or a folder above it.
  std::function<bool(std::string_view path, bool is_folder)> is_included;
  // Whether a folder lies on the way to a folder that `extend-include` names.
  std::function<bool(std::string_view folder)> may_hold_included;
  // Whether an extension implementation of an active rule applies to the path.
  std::function<bool(std::string_view path)> has_extension_rules;
  // The path relative to the project root: what the structural rules' `files` and `ignores`
  // globs are matched against, as the catalog's globs are, and what the native rules place in
  // the code directories, so that a run from a subfolder
  // finds what a run from the root finds (absent: the path as given).
  std::function<std::string(std::string_view path)> root_relative_path;
  // Which ignore files above a walked folder count (those of trusted owners, the walked folder
  // being the tree), and where the ones passed over are told.
  platform::SearchTrust ancestor_trust;
};

// The path as the rules' globs see it: `root_relative_path` of the path, or the path itself
// when the engine has none.
std::string rule_path_of(const LintEngine& engine, std::string_view path);

// What runs on `path`; none when nothing does (the file is then not read).
std::optional<RuleSelection> rule_selection_for_path(const LintEngine& engine, std::string_view path);

// What linting an editor buffer keeps from one version of the buffer to the next: its syntax
// tree, so that the next version is parsed as an edit of it. Owned by the buffer.
struct BufferMemory {
  zarvek_norvel::KeptTree tree;
};

// The findings of one file: the selected native rules, then the structural rules when the
// document has text and the path a language group, then the suppression scan (which drops
// what the file's comments silence and reports unused and invalid suppressions) when the
// document has text and the engine a suppression context; sorted by start, then rule id
// (stable).
// With `memory`, the structural scan parses the text as an edit of the buffer's kept tree and
// keeps the new tree there. A whole tree that the structural scan made of the text is what the
// suppression scan reads a JavaScript-family file's comments from, rather than parsing it again.
// The structural scan's run issues (a match cut short, a parse stopped past its budget) go to
// `issues` when it is given, else to the engine's log when it has one. When the parse stopped,
// the native rules and the suppression comments still apply; a directive that names a
// structural rule that was to run is then not reported as unused.
std::vector<Diagnostic> lint_document(const LintEngine& engine, const Document& document,
                                      const RuleSelection& selection, BufferMemory* memory = nullptr,
                                      std::vector<RunIssue>* issues = nullptr);

// `lint_document` of the bytes of a file.
std::vector<Diagnostic> lint_bytes(const LintEngine& engine, std::string_view path, std::string_view bytes,
                                   const RuleSelection& selection);

// The findings of an editor buffer; empty, without building a document, when nothing runs on
// the path. `memory` is the buffer's own, kept from its earlier versions (or none); `issues` as
// for `lint_document`.
std::vector<Diagnostic> lint_buffer(const LintEngine& engine, std::string_view path, platform::Utf8View text,
                                    BufferMemory* memory = nullptr, std::vector<RunIssue>* issues = nullptr);

// The findings of the selected rules that need only the path, for a file whose content is not
// available (a binary file); no timing, no structural scan.
std::vector<Diagnostic> run_path_rules(const LintEngine& engine, std::string_view path, const RuleSelection& selection);

// Installs the run's suppression context in place of any earlier one.
void set_suppressions(LintEngine& engine, SuppressionContext context);

// Switches timing on: fresh zeroed counters (one slot per native rule and one for the
// suppression scan), and the structural rules' own counters. Before any parallel work.
void enable_timings(LintEngine& engine);

// One row per native rule, one per structural rule (kind `Syntax`, in the rule set's order),
// then "suppression-comments"; empty when timing is off. Read after every worker has finished.
std::vector<RuleTiming> engine_timings(const LintEngine& engine);

// Whether the rule `id` ran on the file at `path`: one of the native rules of `selection`, or,
// when the selection has the structural scan, a structural rule of the path's language whose
// globs let the path in (`path` as the rules' globs see it: `root_relative_path`). The suppression scan's test of which
// rules ran on a file: a directive that names such a rule and silences nothing is unused, not aimed at a rule that is
// off.
bool rule_ran_on_file(const LintEngine& engine, const RuleSelection& selection, std::string_view path,
                      std::string_view id);

// Always `Ran`: for callers that cannot tell which rules ran.
RuleRun every_rule_ran(std::string_view id);

}  // namespace zarvek_core

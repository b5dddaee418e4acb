// Selecting the checks of a path and running them on one file, with their timings.
#include "zarvek-core/lint_engine.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <limits>
#include <map>
#include <numeric>

#include "norvel-config/match_rule.hpp"
#include "norvel-language/support_lang.hpp"
#include "platform/invariant.hpp"
#include "platform/reader/messages.hpp"
#include "zarvek-core/suppress/comment_style.hpp"
#include "zarvek-core/suppress/scan_suppressions.hpp"
#include "zarvek-norvel/scan.hpp"

namespace zarvek_core {

namespace {

using zarvek_catalog::Needs;

// Runs `check` and, with timing on, adds its time and one file to `slot`.
template <class Check>
void timed(const LintEngine& engine, std::size_t slot, Check&& check) {
  if (!engine.timings) {
    check();
    return;
  }
  const auto started = std::chrono::steady_clock::now();
  check();
  const auto elapsed = std::chrono::steady_clock::now() - started;
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  engine.timings->nanos[slot].fetch_add(nanos < 0 ? 0 : static_cast<std::uint64_t>(nanos), std::memory_order_relaxed);
  engine.timings->files[slot].fetch_add(1, std::memory_order_relaxed);
}

void count_comment_parse(TimingCounters& counters, const CommentParse& parse, const Document& document) {
  counters.comment_files.fetch_add(1, std::memory_order_relaxed);
  if (parse.regions) counters.comment_region_files.fetch_add(1, std::memory_order_relaxed);
  counters.comment_bytes_parsed.fetch_add(parse.bytes, std::memory_order_relaxed);
  counters.comment_file_bytes.fetch_add(document.text()->size(), std::memory_order_relaxed);
}

const NativeRule& rule_at(const LintEngine& engine, std::size_t index) {
  if (index >= engine.native_rules.size()) platform::invariant_failure("a native rule index past the engine's rules");
  return *engine.native_rules[index];
}

// Whether `id` is one of the native rules of the selection.
bool is_native_rule_of(const LintEngine& engine, const RuleSelection& selection, std::string_view id) {
  return std::any_of(selection.rules.begin(), selection.rules.end(),
                     [&](std::size_t index) { return rule_at(engine, index).id() == id; });
}

bool has_comment_style(std::string_view path) { return comment_style_of_path(path).has_value(); }

// With no rule at all but suppression reports asked for, the files that can hold suppression
// comments are still scanned, so that a stale comment is reported.
bool selected_for_suppressions_only(const LintEngine& engine, std::string_view path) {
  return engine.native_rules.empty() && engine.rule_set->rules.empty() && engine.suppressions &&
         (engine.suppressions->unused_severity || engine.suppressions->invalid_severity) && has_comment_style(path);
}

// The structural rules' group of the language of the path's extension; null when there is none.
const zarvek_norvel::LanguageGroup* language_group_of(const LintEngine& engine, std::string_view path) {
  const auto language = norvel_language::support_lang_from_path(path);
  if (!language || !norvel_language::has_grammar(*language)) return nullptr;
  return engine.rule_set->group_for_language(*language);
}

// A structural finding as a finding of the file; its positions from the document's line index.
Diagnostic diagnostic_of_finding(const Document& document, zarvek_norvel::NorvelFinding&& finding) {
  const auto start = document.position_of_offset(finding.start);
  const auto end = document.position_of_offset(finding.end);
  Diagnostic diagnostic;
  diagnostic.path = std::string(document.path());
  diagnostic.rule = std::move(finding.rule_id);
  diagnostic.severity = severity_of_finding_name(finding.severity);
  diagnostic.start = finding.start;
  diagnostic.end = finding.end;
  diagnostic.line = start.line;
  diagnostic.column = start.column;
  diagnostic.end_line = end.line;
  diagnostic.end_column = end.column;
  diagnostic.message = std::move(finding.message);
  return diagnostic;
}

// The issues of the rules whose matches stopped in the document: one per rule and reason,
// naming the first place and how many more there were.
std::vector<RunIssue> stopped_match_issues(const Document& document,
                                           const std::vector<zarvek_norvel::StoppedMatch>& stopped) {
  // the first place of each rule and reason, in the order met, and how many more there were
  std::vector<std::pair<std::size_t, std::size_t>> firsts;
  std::map<std::pair<std::string_view, norvel_config::MatchStop>, std::size_t> first_of;
  for (std::size_t i = 0; i < stopped.size(); ++i) {
    const auto [known, added] = first_of.try_emplace({stopped[i].rule_id, stopped[i].reason}, firsts.size());
    if (added) {
      firsts.emplace_back(i, 0);
    } else {
      ++firsts[known->second].second;
    }
  }
  std::vector<RunIssue> issues;
  for (const auto& [i, more] : firsts) {
    const auto at = document.position_of_offset(stopped[i].start);
    const std::string places = more == 0 ? fmt::format("{}:{}", at.line, at.column)
                                         : fmt::format("{}:{} and {} more places", at.line, at.column, more);
    const std::string why =
        stopped[i].reason == norvel_config::MatchStop::Cycle
            ? std::string(
                  "its match comes back to a utility on a node where it is already matching that utility, "
                  "so it would never end (a utility that reaches itself through `has` and `inside`, or "
                  "`precedes` and `follows`, in a circle)")
            : fmt::format("its match nests deeper than {} rule levels there", norvel_config::kMaxMatchDepth);
    issues.push_back(RunIssue{
        .kind = RunIssueKind::Match,
        .extension = std::nullopt,
        .path = std::string(document.path()),
        .message = fmt::format("rule `{}` was not matched at {}: {}; the rest of the file was matched",
                               platform::reader::one_line(stopped[i].rule_id), places, why),
    });
  }
  return issues;
}

// The issue of a document whose parse of its comments alone was refused memory: its findings
// stand, but its suppression comments were read by the lexer, not the grammar.
RunIssue comment_parse_refused_issue(const Document& document) {
  return RunIssue{
      .kind = RunIssueKind::Parse,
      .extension = std::nullopt,
      .path = std::string(document.path()),
      .message =
          "stopped: the system refused the memory that the parse of its comments asked for; its suppression "
          "comments were read without the grammar",
  };
}

// Hands a document's run issues to the caller that collects them, else to the run's.
void hand_over_issues(const LintEngine& engine, std::vector<RunIssue> found, std::vector<RunIssue>* issues) {
  if (found.empty()) return;
  if (issues != nullptr) {
    std::move(found.begin(), found.end(), std::back_inserter(*issues));
  } else if (engine.scan_issues) {
    engine.scan_issues->add(std::move(found));
  }
}

// The issue of a document whose parse was stopped: past its budget, where a scanner state could
// not be kept (which a valid file can reach, so the sentence blames no syntax error), or where
// the system refused it memory (the file is not to blame either).
RunIssue stopped_parse_issue(const Document& document, norvel_core::ParseError reason) {
  std::string message;
  switch (reason) {
    case norvel_core::ParseError::ScannerStateLost:
      message =
          "stopped: the grammar's scanner cannot keep the state that this file needs (elements, templates or "
          "levels nested too deep, a heredoc delimiter or element name too long, or a YAML plain scalar over "
          "65,534 lines or run of blank lines over 65,533, half as many where lines end in CR LF); its structural "
          "rules were not matched";
      break;
    case norvel_core::ParseError::OutOfMemory:
      message =
          "stopped: the system refused the memory that its parse asked for; its structural rules were not matched";
      break;
    default:
      message =
          "stopped after more work than a file of its size is allowed (a syntax error such as an unclosed string or "
          "template near its top can cause this); its structural rules were not matched";
      break;
  }
  return RunIssue{
      .kind = RunIssueKind::Parse,
      .extension = std::nullopt,
      .path = std::string(document.path()),
      .message = std::move(message),
  };
}

}  // namespace

std::string_view timing_kind_name(TimingKind kind) {
  switch (kind) {
    case TimingKind::Native: return "native";
    case TimingKind::Syntax: return "syntax";
    case TimingKind::Suppressions: return "suppressions";
  }
  platform::invariant_failure("timing kind out of range");
}

std::optional<RuleSelection> rule_selection_for_path(const LintEngine& engine, std::string_view path) {
  RuleSelection selection;
  if (engine.rules_of_path) {
    selection.rules = engine.rules_of_path(path);
  } else {
    selection.rules.resize(engine.native_rules.size());
    std::iota(selection.rules.begin(), selection.rules.end(), std::size_t{0});
  }
  if (language_group_of(engine, path) != nullptr) {
    selection.has_language_group = true;
    selection.read_text = true;
    return selection;
  }
  if (engine.has_extension_rules && engine.has_extension_rules(path)) {
    selection.read_text = true;
    return selection;
  }
  selection.read_text = std::any_of(selection.rules.begin(), selection.rules.end(),
                                    [&](std::size_t index) { return rule_at(engine, index).needs() != Needs::Path; });
  if (!selection.read_text && engine.suppressions) selection.read_text = has_comment_style(path);
  if (selection.rules.empty() && !selected_for_suppressions_only(engine, path)) return std::nullopt;
  return selection;
}

std::string rule_path_of(const LintEngine& engine, std::string_view path) {
  return engine.root_relative_path ? engine.root_relative_path(path) : std::string(path);
}

std::vector<Diagnostic> lint_document(const LintEngine& engine, const Document& document,
                                      const RuleSelection& selection, BufferMemory* memory,
                                      std::vector<RunIssue>* issues) {
  std::vector<Diagnostic> findings;
  const std::string rule_path = rule_path_of(engine, document.path());
  for (const std::size_t index : selection.rules) {
    const NativeRule& rule = rule_at(engine, index);
    if (!document.text() && rule.needs() == Needs::Syntax) continue;
    timed(engine, index, [&] { rule.check(document, rule_path, findings); });
  }
  bool structural_stopped = false;
  // The structural scan's whole tree of the text, when it made one, is what the suppression scan
  // reads a slash-style file's comments from: a buffer keeps it for its next version anyway, and
  // a file keeps it here until its suppressions are read.
  zarvek_norvel::KeptTree file_tree;
  zarvek_norvel::KeptTree& tree = memory != nullptr ? memory->tree : file_tree;
  if (document.text() && selection.has_language_group) {
    zarvek_norvel::ScanShortfalls shortfalls;
    for (auto& finding : zarvek_norvel::scan_file(*engine.rule_set, rule_path, *document.text(), &shortfalls, &tree)) {
      findings.push_back(diagnostic_of_finding(document, std::move(finding)));
    }
    structural_stopped = shortfalls.parse_stopped.has_value();
    std::vector<RunIssue> scan_issues;
    if (shortfalls.parse_stopped) scan_issues.push_back(stopped_parse_issue(document, *shortfalls.parse_stopped));
    auto stopped = stopped_match_issues(document, shortfalls.stopped_matches);
    std::move(stopped.begin(), stopped.end(), std::back_inserter(scan_issues));
    hand_over_issues(engine, std::move(scan_issues), issues);
  }
  if (document.text() && engine.suppressions) {
    timed(engine, engine.native_rules.size(), [&] {
      const auto ran = [&](std::string_view id) {
        if (!rule_ran_on_file(engine, selection, rule_path, id)) return RuleRun::NotRun;
        // a structural rule that was to run on a file whose parse stopped was not matched there
        if (structural_stopped && !is_native_rule_of(engine, selection, id)) return RuleRun::Unknown;
        return RuleRun::Ran;
      };
      const KnownParse known{.tree = tree.whole ? &*tree.whole : nullptr, .stopped = structural_stopped};
      CommentParse comment_parse;
      scan_suppressions(*engine.suppressions, document, ran, findings, true, known, &comment_parse);
      if (engine.timings && comment_parse.bytes > 0) count_comment_parse(*engine.timings, comment_parse, document);
      if (comment_parse.refused_memory) hand_over_issues(engine, {comment_parse_refused_issue(document)}, issues);
    });
  }
  sort_by_start_and_rule(findings);
  return findings;
}

std::vector<Diagnostic> lint_bytes(const LintEngine& engine, std::string_view path, std::string_view bytes,
                                   const RuleSelection& selection) {
  const auto document = Document::from_bytes(path, bytes);
  return lint_document(engine, document, selection);
}

std::vector<Diagnostic> lint_buffer(const LintEngine& engine, std::string_view path, platform::Utf8View text,
                                    BufferMemory* memory, std::vector<RunIssue>* issues) {
  const auto selection = rule_selection_for_path(engine, path);
  if (!selection) return {};
  const auto document = Document::from_text(path, text);
  return lint_document(engine, document, *selection, memory, issues);
}

std::vector<Diagnostic> run_path_rules(const LintEngine& engine, std::string_view path,
                                       const RuleSelection& selection) {
  const auto document = Document::from_text(path, *platform::Utf8View::validate(""));
  std::vector<Diagnostic> findings;
  const std::string rule_path = rule_path_of(engine, path);
  for (const std::size_t index : selection.rules) {
    const NativeRule& rule = rule_at(engine, index);
    if (rule.needs() == Needs::Path) rule.check(document, rule_path, findings);
  }
  sort_by_start_and_rule(findings);
  return findings;
}

void set_suppressions(LintEngine& engine, SuppressionContext context) { engine.suppressions = std::move(context); }

void enable_timings(LintEngine& engine) {
  engine.timings = std::make_unique<TimingCounters>(engine.native_rules.size() + 1);
  zarvek_norvel::enable_rule_timing(*engine.rule_set);
}

std::vector<RuleTiming> engine_timings(const LintEngine& engine) {
  std::vector<RuleTiming> rows;
  if (!engine.timings) return rows;
  const TimingCounters& counters = *engine.timings;
  for (std::size_t i = 0; i < engine.native_rules.size(); ++i) {
    rows.push_back(RuleTiming{std::string(engine.native_rules[i]->id()), counters.nanos[i].load(),
                              counters.files[i].load(), TimingKind::Native});
  }
  for (auto& structural : zarvek_norvel::rule_timings(*engine.rule_set)) {
    rows.push_back(RuleTiming{std::move(structural.rule_id), structural.nanos, structural.files, TimingKind::Syntax});
  }
  const std::size_t last = engine.native_rules.size();
  rows.push_back(RuleTiming{"suppression-comments", counters.nanos[last].load(), counters.files[last].load(),
                            TimingKind::Suppressions});
  return rows;
}

bool rule_ran_on_file(const LintEngine& engine, const RuleSelection& selection, std::string_view path,
                      std::string_view id) {
  const bool native = is_native_rule_of(engine, selection, id);
  if (native || !selection.has_language_group) return native;
  const zarvek_norvel::LanguageGroup* group = language_group_of(engine, path);
  if (group == nullptr) return false;
  return std::any_of(group->rule_indices.begin(), group->rule_indices.end(), [&](std::size_t index) {
    const auto& rule = engine.rule_set->rules[index];
    return rule.id() == id && rule.runs_on_path(path);
  });
}

RuleRun every_rule_ran(std::string_view) { return RuleRun::Ran; }

}  // namespace zarvek_core

// Running the project's extension rules over the kept files of a lint run.
#include "zarvek-lint/extension_stage.hpp"

#include <map>
#include <thread>
#include <utility>

#include "platform/text/utf8.hpp"
#include "platform/thread/thread_start.hpp"
#include "zarvek-core/document.hpp"
#include "zarvek-core/suppress/scan_suppressions.hpp"
#include "zarvek-lint/extension_rules.hpp"
#include "zarvek-lint/run_timings.hpp"

namespace zarvek_lint {

namespace {

using WorkKey = std::pair<std::string, std::size_t>;  // rule id, position of the implementation

// Runs the extension rules of a lint run side by side and merges their results in a fixed order.
// `works_of` groups the kept files by rule id and by the implementation's index within its rule,
// found by pointer difference, so the pointer must point into that rule's own vector. Each group
// gets one worker and one result slot. After the workers are joined, the calling thread prints
// reports, drops findings of foreign rules, collects issues, and last applies the suppression
// comments of the files.
std::size_t position_in_rule(const ExtensionImpl& impl) {
  return static_cast<std::size_t>(impl.implementation - impl.rule->implementations.data());
}

std::map<WorkKey, ExtensionWork> works_of(const LintSession& session, std::span<const zarvek_core::KeptFile> kept) {
  std::map<WorkKey, ExtensionWork> works;
  const auto& context = session.extensions;
  for (const auto& file : kept) {
    const auto text = zarvek_core::kept_text(file);
    if (!text) continue;
    for (const auto& impl : extension_impls_for_path(*context.rules, context.frame, file.path)) {
      // A rule whose implementations are a built-in one followed by two extensions yields the keys
      // (id, 1) and (id, 2), so each runs as its own process. `try_emplace` returns the existing
      // work when an earlier file already made it.
      auto [at, added] = works.try_emplace(WorkKey{impl.rule->id, position_in_rule(impl)});
      if (added) {
        at->second.rule = impl.rule;
        at->second.implementation = impl.implementation;
      }
      // Appending while walking `kept` keeps the files in run order. Both members are views, so
      // `kept` must outlive the works.
      at->second.files.push_back(ExtensionText{file.path, *text});
    }
  }
  return works;
}

// The suppression comments of each file drop the findings they name; a finding on a path
// that is not a kept UTF-8 file keeps its place. Groups come out in path order.
std::vector<zarvek_core::Diagnostic> apply_suppressions(const LintSession& session,
                                                        std::span<const zarvek_core::KeptFile> kept,
                                                        std::vector<zarvek_core::Diagnostic> findings) {
  std::map<std::string_view, std::string_view> texts;
  for (const auto& file : kept) {
    if (const auto text = zarvek_core::kept_text(file)) texts.emplace(file.path, *text);
  }
  std::map<std::string, std::vector<zarvek_core::Diagnostic>> groups;
  // The path is copied as the key before the finding is moved into its group. Findings of one path
  // keep the order they arrived in.
  for (auto& finding : findings) groups[finding.path].push_back(std::move(finding));
  // Prepared once from the session's rules and shared by all the groups.
  const auto context = prepare_suppressions(session.rules);
  std::vector<zarvek_core::Diagnostic> kept_findings;
  for (auto& [path, group] : groups) {
    if (const auto text = texts.find(path); text != texts.end()) {
      const auto document = zarvek_core::Document::from_text(path, *platform::Utf8View::validate(text->second));
      // Works on the group in place, so what is left in `group` afterwards is what gets appended
      // below.
      zarvek_core::scan_suppressions(context, document, zarvek_core::every_rule_ran, group, false);
    }
    kept_findings.insert(kept_findings.end(), std::make_move_iterator(group.begin()),
                         std::make_move_iterator(group.end()));
  }
  return kept_findings;
}

}  // namespace

ExtensionStage run_extension_rules(const LintSession& session, const LintArgs& args,
                                   std::span<const zarvek_core::KeptFile> kept) {
  const auto works = works_of(session, kept);
  // Sized before any thread starts and never resized while they run: each worker writes only its
  // own element, so no lock is needed.
  std::vector<ExtensionRunResult> results(works.size());
  {
    // A worker that the system refuses to start runs on the calling thread, beside those started.
    std::vector<std::jthread> threads;
    threads.reserve(works.size());
    std::size_t slot = 0;
    for (const auto& [key, work] : works) {
      // `slot` is captured by value because the loop goes on to change it, and `work` as the
      // address of the map's element, which stays put. The rest is captured by reference and
      // outlives the threads, which are joined at the end of this block.
      const auto run = [&, slot, work = &work] {
        results[slot] =
            run_extension_worker(*work, session.extensions.root, session.extensions.catalog_dirs, args.batch);
      };
      if (auto thread = platform::start_thread(run)) {
        threads.push_back(std::move(*thread));
      } else {
        // Blocks the loop until this work is done; works later in the order start only after it.
        run();
      }
      ++slot;
    }
  }  // every worker is joined here, in key order
  ExtensionStage stage;
  // Slots follow the map's key order, so lines, findings and issues come out by rule id and then
  // implementation index, whichever worker finished first.
  for (auto& result : results) {
    const std::string& rule_id = result.rule->id;
    if (args.timings) print_extension_timings(rule_id, result.times);
    report_unsent_paths(rule_id, result.unsent_paths);
    report_backward_findings(rule_id, result.backward_paths);
    auto own = drop_foreign_extension_findings(rule_id, std::move(result.findings));
    stage.findings.insert(stage.findings.end(), std::make_move_iterator(own.begin()),
                          std::make_move_iterator(own.end()));
    // Checked after the findings were taken, since a result can carry both: a failed shutdown adds
    // an issue without removing findings.
    if (result.error) {
      zarvek_core::RunIssue issue;
      issue.kind = zarvek_core::RunIssueKind::Extension;
      issue.extension = rule_id;
      issue.message = result.error->display();
      stage.issues.push_back(std::move(issue));
    }
  }
  // Done once over the merged findings, so a file's comments are applied to the findings of all
  // its extension rules together. This also regroups the findings by path, replacing the order by
  // rule built above.
  stage.findings = apply_suppressions(session, kept, std::move(stage.findings));
  return stage;
}

}  // namespace zarvek_lint

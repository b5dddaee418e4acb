// Running the project's extension rules over the kept files of a lint run.
#include "zarvek-cli/extension_stage.hpp"

#include <map>
#include <thread>
#include <utility>

#include "zarvek-cli/extension_rules.hpp"
#include "zarvek-cli/run_timings.hpp"

namespace zarvek_cli {

namespace {

using WorkKey = std::pair<std::string, std::size_t>;  // rule id, position of the implementation

// Groups the kept files by extension implementation, runs each group on a thread of its own and
// gathers the results into one stage. The groups sit in a map ordered by rule id and then by
// position in the rule, and the results use slots in that same order. Findings and issues
// therefore come out in one fixed order, whichever thread ends first.
std::size_t position_in_rule(const ExtensionImpl& impl) {
  return static_cast<std::size_t>(impl.implementation - impl.rule->implementations.data());
}

std::map<WorkKey, ExtensionWork> works_of(const LintSession& session, std::span<const zarvek_core::KeptFile> kept) {
  std::map<WorkKey, ExtensionWork> works;
  const auto& context = session.extensions;
  for (const auto& file : kept) {
    const auto text = zarvek_core::kept_text(file);
    // A file without text is sent to no implementation.
    if (!text) continue;
    for (const auto& impl : extension_impls_for_path(*context.rules, context.cwd_prefix, file.path)) {
      // An existing group is kept as it is, so the rule and implementation are set at its first
      // file only and later files are just appended.
      auto [at, added] = works.try_emplace(WorkKey{impl.rule->id, position_in_rule(impl)});
      if (added) {
        at->second.rule = impl.rule;
        at->second.implementation = impl.implementation;
      }
      at->second.files.push_back(ExtensionText{file.path, *text});
    }
  }
  return works;
}

}  // namespace

ExtensionStage run_extension_rules(const LintSession& session, const LintArgs& args,
                                   std::span<const zarvek_core::KeptFile> kept) {
  const auto works = works_of(session, kept);
  // Sized before any thread starts: each thread writes its own element and the vector never moves,
  // so no lock is needed.
  std::vector<ExtensionRunResult> results(works.size());
  {
    std::vector<std::jthread> threads;
    threads.reserve(works.size());
    std::size_t slot = 0;
    for (const auto& [key, work] : works) {
      // The slot and the pointer to the work are captured by value, because both loop variables
      // change while the thread runs.
      threads.emplace_back([&, slot, work = &work] {
        results[slot] = run_extension_worker(*work, session.extensions.root, session.extensions.catalog_dirs,
                                             args.batch);
      });
      ++slot;
    }
  }  // every worker is joined here, in key order
  ExtensionStage stage;
  for (auto& result : results) {
    const std::string& rule_id = result.rule->id;
    if (args.timings) print_extension_timings(rule_id, result.times);
    report_unsent_paths(rule_id, result.unsent_paths);
    auto own = drop_foreign_extension_findings(rule_id, std::move(result.findings));
    stage.findings.insert(stage.findings.end(), std::make_move_iterator(own.begin()),
                          std::make_move_iterator(own.end()));
    // The findings were added above, so a run that ended in an error still contributes those it
    // returned.
    if (result.error) {
      zarvek_core::RunIssue issue;
      issue.kind = zarvek_core::RunIssueKind::Extension;
      issue.extension = rule_id;
      issue.message = result.error->display();
      stage.issues.push_back(std::move(issue));
    }
  }
  return stage;
}

}  // namespace zarvek_cli

// The `--ext` stage: start, batches of "lint/files", shutdown, and the run issue of a failure.
#include "zarvek-lint/command_line_extension.hpp"

#include <algorithm>
#include <iterator>

#include "zarvek-catalog/unicode_text.hpp"
#include "zarvek-core/paths.hpp"
#include "zarvek-lint/extension_run.hpp"
#include "zarvek-lint/run_timings.hpp"

namespace zarvek_lint {

namespace {

// The kept files the extension is sent: UTF-8 text in one of the languages it announced.
std::vector<ExtensionText> selected_files(std::span<const zarvek_core::KeptFile> files,
                                          const std::vector<std::string>& languages) {
  std::vector<ExtensionText> selected;
  for (const auto& file : files) {
    const auto text = zarvek_core::kept_text(file);
    const auto language = zarvek_core::language_of_path(file.path);
    if (text && language && std::find(languages.begin(), languages.end(), *language) != languages.end()) {
      selected.push_back({file.path, *text});
    }
  }
  return selected;
}

}  // namespace

CommandLineExtensionRun run_command_line_extension(std::string_view command,
                                                   std::span<const zarvek_core::KeptFile> files, std::size_t batch,
                                                   bool timings) {
  std::vector<std::string> words;
  for (const auto word : zarvek_catalog::split_white_space(command)) words.emplace_back(word);
  auto run = run_extension(words, std::nullopt, batch,
                           [&](const std::vector<std::string>& languages) { return selected_files(files, languages); });
  if (timings) print_extension_timings(command, run.times);

  report_unsent_paths(command, run.reply.unsent_paths);
  report_backward_findings(command, run.reply.backward_paths);
  // Only the rules it announced are its own: an extension must not speak for another rule.
  const std::vector<std::string_view> own(run.announced_rules.begin(), run.announced_rules.end());
  CommandLineExtensionRun result{keep_findings_of_rules(command, own, std::move(run.reply.findings)), std::nullopt};
  if (run.error) {
    result.issue = zarvek_core::RunIssue{
        .kind = zarvek_core::RunIssueKind::Extension,
        .extension = std::string(command),
        .path = std::nullopt,
        .message = run.error->display(),
    };
  }
  return result;
}

}  // namespace zarvek_lint

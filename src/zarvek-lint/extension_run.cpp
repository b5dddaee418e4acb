// Extension runs over files, their replies turned into findings, and the findings left out.
#include "zarvek-lint/extension_run.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "platform/reader/messages.hpp"
#include "zarvek-core/document.hpp"
#include "zarvek-project/error_output.hpp"

namespace zarvek_lint {

using platform::reader::escaped;
using zarvek_core::Diagnostic;
using zarvek_core::Document;

// Drives one extension from start to shutdown and turns what it answers into findings.
// `run_extension` starts the process, asks the caller which files to send, and passes them to
// `lint_in_batches`, which makes one request per batch and converts each reply against exactly the
// files of that request. Findings that cannot be placed are dropped during conversion and only
// their paths are kept. Nothing is printed on the way: the caller passes those paths to the report
// functions and filters by rule with `keep_findings_of_rules`, so it decides when and on which
// thread the lines are written.
ConvertedReply convert_extension_reply(std::span<const zarvek_ext::ExtensionFile> sent,
                                       std::vector<zarvek_ext::WireDiagnostic> reply) {
  // The first file sent under a path is the one its findings are placed on; its document (and
  // line index) is made once, for the first finding that needs it.
  std::map<std::string_view, std::size_t> file_of_path;
  // `emplace` leaves an existing key alone, which is what makes the first of two files with the
  // same path win. The keys are views into `sent`, so it must not change while the map is in use.
  for (std::size_t i = 0; i < sent.size(); ++i) file_of_path.emplace(sent[i].path, i);
  std::vector<std::unique_ptr<Document>> documents(sent.size());

  ConvertedReply converted;
  std::set<std::string> unsent;
  std::set<std::string> backward;
  for (auto& wire : reply) {
    const auto file = file_of_path.find(wire.path);
    // Tested before the range, so a backward finding on an unsent path is listed only as unsent.
    if (file == file_of_path.end()) {
      unsent.insert(std::move(wire.path));
      continue;
    }
    // An empty range is kept: start 5 and end 5 pass, start 7 and end 5 do not.
    if (wire.end < wire.start) {
      backward.insert(std::move(wire.path));
      continue;
    }
    auto& document = documents[file->second];
    if (!document) document.reset(new Document(Document::from_bytes(file->first, sent[file->second].text)));
    const auto start = document->position_of_offset(wire.start);
    const auto end = document->position_of_offset(wire.end);
    // The strings are moved out of `wire` only here, after the lookup by path and the checks are
    // done.
    converted.findings.push_back(Diagnostic{
        .path = std::move(wire.path),
        .rule = std::move(wire.rule),
        .severity = zarvek_core::severity_of_finding_name(wire.severity),
        .start = wire.start,
        .end = wire.end,
        .line = start.line,
        .column = start.column,
        .end_line = end.line,
        .end_column = end.column,
        .file_level = false,
        .message = std::move(wire.message),
    });
  }
  converted.unsent_paths.assign(std::make_move_iterator(unsent.begin()), std::make_move_iterator(unsent.end()));
  converted.backward_paths.assign(std::make_move_iterator(backward.begin()), std::make_move_iterator(backward.end()));
  return converted;
}

std::expected<ConvertedReply, platform::ChainedError> lint_in_batches(zarvek_ext::ExtensionProcess& process,
                                                                      std::span<const ExtensionText> files,
                                                                      std::size_t batch) {
  const std::size_t size = batch == 0 ? 1 : batch;
  ConvertedReply all;
  std::set<std::string> unsent;
  std::set<std::string> backward;
  std::vector<zarvek_ext::ExtensionFile> slice;
  // Five files with a size of 2 give slices starting at 0, 2 and 4; the last holds one file, which
  // is why the count is capped at what remains. No files means no request and an empty reply.
  for (std::size_t at = 0; at < files.size(); at += size) {
    // copies only one batch of texts at a time
    slice.clear();
    for (const auto& file : files.subspan(at, std::min(size, files.size() - at))) {
      slice.push_back({std::string(file.path), std::string(file.text)});
    }
    auto reply = zarvek_ext::extension_lint_files(process, slice);
    // Leaving here drops `all`, and with it the findings of the batches that had already
    // succeeded.
    if (!reply) return std::unexpected(std::move(reply.error()));
    // Conversion sees only this slice, so a finding on a file of an earlier or later batch is
    // treated as unsent.
    auto converted = convert_extension_reply(slice, std::move(*reply));
    std::move(converted.findings.begin(), converted.findings.end(), std::back_inserter(all.findings));
    // The same path can be named in replies to several batches; collecting into a set keeps it to
    // one entry over the whole run.
    unsent.insert(std::make_move_iterator(converted.unsent_paths.begin()),
                  std::make_move_iterator(converted.unsent_paths.end()));
    backward.insert(std::make_move_iterator(converted.backward_paths.begin()),
                    std::make_move_iterator(converted.backward_paths.end()));
  }
  all.unsent_paths.assign(std::make_move_iterator(unsent.begin()), std::make_move_iterator(unsent.end()));
  all.backward_paths.assign(std::make_move_iterator(backward.begin()), std::make_move_iterator(backward.end()));
  return all;
}

ExtensionRun run_extension(const std::vector<std::string>& words,
                           const std::optional<std::filesystem::path>& working_folder, std::size_t batch,
                           const ChooseFiles& choose) {
  using Clock = std::chrono::steady_clock;
  ExtensionRun run;
  const auto starting = Clock::now();
  auto started = zarvek_ext::start_extension(words, working_folder);
  const auto linting = Clock::now();
  // Recorded before the check, so a start that fails still shows the time it took.
  run.times.start = linting - starting;
  if (!started) {
    run.error = std::move(started.error());
    return run;
  }
  // The ids are copied now because the process is moved away at shutdown and discarded on failure.
  for (const auto& rule : started->process.announced_rules()) run.announced_rules.push_back(rule.id);

  // The vector that `choose` returns is a temporary that lives until this call ends, long enough
  // for the span made from it.
  auto linted = lint_in_batches(started->process, choose(started->announced_languages), batch);
  const auto stopping = Clock::now();
  run.times.lint = stopping - linting;
  if (!linted) {
    // Dropping `started` discards the process without "shutdown".
    run.error = std::move(linted.error());
    return run;
  }
  run.reply = std::move(*linted);
  auto stopped = zarvek_ext::stop_extension(std::move(*started));
  // Only reached when the requests succeeded, so after a failed request the shutdown time stays
  // zero while the lint time is set.
  run.times.shutdown = Clock::now() - stopping;
  // `run.reply` was filled before the shutdown, so a caller must be ready for findings and an
  // error together.
  if (!stopped) run.error = std::move(stopped.error());
  return run;
}

void report_unsent_paths(std::string_view name, std::span<const std::string> paths) {
  for (const auto& path : paths) {
    zarvek_project::print_line(
        fmt::format("zarvek: `{}` answered with a finding on `{}`, a file it was not sent: left out", escaped(name),
                    escaped(path)));
  }
}

void report_backward_findings(std::string_view name, std::span<const std::string> paths) {
  for (const auto& path : paths) {
    zarvek_project::print_line(
        fmt::format("zarvek: `{}` answered with a finding on `{}` that ends before it starts: left out", escaped(name),
                    escaped(path)));
  }
}

std::vector<Diagnostic> keep_findings_of_rules(std::string_view name, std::span<const std::string_view> own_rules,
                                               std::vector<Diagnostic> findings) {
  std::vector<Diagnostic> kept;
  // With own rule a/x and findings of a/x, b/y, a/x, b/y, two findings are kept and b/y gets a
  // single line. An empty `own_rules` drops everything.
  std::set<std::string> foreign;
  for (auto& finding : findings) {
    if (std::find(own_rules.begin(), own_rules.end(), finding.rule) != own_rules.end()) {
      kept.push_back(std::move(finding));
    } else {
      foreign.insert(std::move(finding.rule));
    }
  }
  for (const auto& rule : foreign) {
    zarvek_project::print_line(
        fmt::format("zarvek: `{}` answered with a finding of `{}`: left out", escaped(name), escaped(rule)));
  }
  return kept;
}

}  // namespace zarvek_lint

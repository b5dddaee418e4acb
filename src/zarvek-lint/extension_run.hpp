// One run of an extension over files: started, sent the texts in batches of "lint/files"
// requests, shut down, each phase timed; what each reply becomes (`Diagnostic`s placed on the
// texts that were sent); and the findings an extension had no business making, left out with
// one line each on standard error. Shared by the `--ext` stage, the workers of the project's
// extension rules and the language server.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/chained_error.hpp"
#include "zarvek-core/diagnostic.hpp"
#include "zarvek-ext/extension_process.hpp"
#include "zarvek-ext/protocol.hpp"
#include "zarvek-ext/records.hpp"
#include "zarvek-lint/run_timings.hpp"

namespace zarvek_lint {

// A file as it is sent to an extension: its path and its text, borrowed from the run's files.
struct ExtensionText {
  std::string_view path;
  std::string_view text;
};

struct ConvertedReply {
  std::vector<zarvek_core::Diagnostic> findings;  // in reply order
  // The distinct paths, in byte order, that findings named although the request did not send
  // them; those findings are not in `findings`.
  std::vector<std::string> unsent_paths;
  // The distinct paths, in byte order, of findings whose end lies before their start: no range
  // of the file, so they are not in `findings` either.
  std::vector<std::string> backward_paths;
};

// Each finding of the reply whose path is one of `sent` becomes a `Diagnostic`: path, rule,
// message and offsets as sent, lines and columns of both offsets on that file's text (clamped
// to its end), not file-level, severity "info", "warning" or "error" as named and `Hint` for
// any other text. A finding on a path that was not sent is left out: an extension may only
// speak about the files it was given; so is one that ends before it starts.
ConvertedReply convert_extension_reply(std::span<const zarvek_ext::ExtensionFile> sent,
                                       std::vector<zarvek_ext::WireDiagnostic> reply);

// Sends `files` in consecutive "lint/files" requests of `batch` files (0 counts as 1), in
// order, and converts every reply; `unsent_paths` and `backward_paths` cover all of them. The first request that
// fails ends it with that error, and the process is then discarded (see `ExtensionProcess`).
std::expected<ConvertedReply, platform::ChainedError> lint_in_batches(zarvek_ext::ExtensionProcess& process,
                                                                      std::span<const ExtensionText> files,
                                                                      std::size_t batch);

// What `run_extension` did.
struct ExtensionRun {
  ConvertedReply reply;  // empty when the start or a request failed
  std::optional<platform::ChainedError> error;
  ExtensionTimes times;                      // a phase that did not happen is zero
  std::vector<std::string> announced_rules;  // the rule ids the extension announced
};

// The files to send, chosen from the languages that the started extension announced.
using ChooseFiles = std::function<std::vector<ExtensionText>(const std::vector<std::string>& languages)>;

// Starts `words` in `working_folder` (none: ours), sends the files that `choose` gives in
// batches (`lint_in_batches`) and shuts the extension down. A failed request discards the
// process without "shutdown" and leaves no finding; a failed shutdown keeps the findings.
ExtensionRun run_extension(const std::vector<std::string>& words,
                           const std::optional<std::filesystem::path>& working_folder, std::size_t batch,
                           const ChooseFiles& choose);

// Writes "zarvek: `{name}` answered with a finding on `{path}`, a file it was not sent: left
// out" for each path, in the order given.
void report_unsent_paths(std::string_view name, std::span<const std::string> paths);

// Writes "zarvek: `{name}` answered with a finding on `{path}` that ends before it starts: left
// out" for each path, in the order given.
void report_backward_findings(std::string_view name, std::span<const std::string> paths);

// Keeps the findings whose rule is one of `own_rules`, in order; for every other rule id,
// distinct and in byte order, writes "zarvek: `{name}` answered with a finding of `{rule}`:
// left out" and drops its findings.
std::vector<zarvek_core::Diagnostic> keep_findings_of_rules(std::string_view name,
                                                            std::span<const std::string_view> own_rules,
                                                            std::vector<zarvek_core::Diagnostic> findings);

}  // namespace zarvek_lint

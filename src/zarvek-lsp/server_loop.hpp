// The language server proper: the loop on the thread that started the server. It owns the
// open documents and their findings, lints every opened or changed buffer at once (a change
// that a newer change of its document already waits behind is applied but not linted), starts
// extension runs on open and after a pause in typing, merges their results, and writes every
// message of the server. A message or a document that the system refuses memory for is refused
// alone, with a warning, and the server goes on; a refusal of what the server itself needs
// ends the process (platform/alloc/out_of_memory.hpp).
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/json/value.hpp"
#include "zarvek-core/diagnostic.hpp"
#include "zarvek-core/lint_engine.hpp"
#include "zarvek-lsp/extension_runs.hpp"
#include "zarvek-lsp/message_transport.hpp"

namespace zarvek_lsp {

// What linting one buffer gives: the findings, and the run issues that a lint run would report
// for the file (its parse stopped past its budget, a match cut short).
struct BufferLint {
  BufferLint() = default;
  // Findings without issues: a callback may return its findings alone.
  BufferLint(std::vector<zarvek_core::Diagnostic> findings) : findings(std::move(findings)) {}

  std::vector<zarvek_core::Diagnostic> findings;
  std::vector<zarvek_core::RunIssue> issues;
};

// Lints one buffer: the findings of the rules that apply to the path, suppressions applied.
// `memory` belongs to the open document: what the linting keeps from one version of it to the
// next (its syntax tree), empty when the document is opened. Called on the loop thread only.
using LintCallback =
    std::function<BufferLint(const std::string& path, const std::string& text, zarvek_core::BufferMemory& memory)>;

struct ServerOptions {
  std::chrono::nanoseconds debounce = std::chrono::milliseconds(250);
  const ExtensionHost* host = nullptr;  // none: extension rules never run
  bool extensions = false;              // `--extensions`
};

// An open document.
struct DocumentEntry {
  std::string path;
  std::string text;
  std::vector<zarvek_core::Diagnostic> native;
  std::optional<std::chrono::steady_clock::time_point> deadline;  // extension runs due
  std::uint64_t generation = 1;
  std::map<std::string, std::vector<zarvek_core::Diagnostic>> results;  // by extension id
  zarvek_core::BufferMemory memory;                                     // handed to the lint callback at each change
  // The warnings of the run issues of the current text, each shown when a version first has it.
  std::vector<std::string> issue_warnings;
};

// `native`, then each extension's list in the order of the ids.
std::vector<zarvek_core::Diagnostic> document_diagnostics(const DocumentEntry& entry);

// {"jsonrpc":"2.0","id":…,"result":…}
platform::json::JsonValue response_message(platform::json::JsonValue id, platform::json::JsonValue result);

// Runs the server until "exit", the end of input (both success), a read failure, a failed
// write or a thread that the system refuses to start (the error's text). `input` is handed to
// the reader thread, which is never joined; `out` is released as soon as the loop ends, before
// the extension workers are waited for. Returns only after every extension worker has ended,
// which takes `kWorkersFinishGrace` at the most and then the moment it takes to stop what is
// still under way.
std::expected<void, std::string> serve_messages(BufferedInput input, std::unique_ptr<MessageOutput> out,
                                                const std::filesystem::path& root, const LintCallback& callback,
                                                const ServerOptions& options);

}  // namespace zarvek_lsp

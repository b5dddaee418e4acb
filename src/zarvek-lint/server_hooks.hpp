// What the `server` command hands to the language server from a lint session: the callback
// that lints one editor buffer through the session's engine, and the extension host through
// which the server's workers start the project's extension implementations.
//
// Ownership: the callback holds a reference to the session, which must outlive the server run;
// the host owns a copy of the session's extension context (sharing its rule selection).
// Thread safety: the callback is called on the loop thread only; the host is used by every
// worker at once and never changes; a running extension belongs to the one worker that opened it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zarvek-lint/lint_session.hpp"
#include "zarvek-lsp/extension_runs.hpp"
#include "zarvek-lsp/server_loop.hpp"

namespace zarvek_lint {

// The findings of the rules that apply to the buffer's path, finished as a lint run finishes
// its findings (rule ignores, overrides, configured severities, `languages`); none for a text
// that is not UTF-8.
zarvek_lsp::LintCallback session_lint_callback(const LintSession& session);

// The project's extension implementations for the language server. An id is the rule id for a
// rule's first implementation and "{rule id}#{index}" for any other; rules of the whole project
// are left to `zarvek lint`.
class SessionExtensionHost : public zarvek_lsp::ExtensionHost {
 public:
  explicit SessionExtensionHost(ExtensionContext context) : context_(std::move(context)) {}

  std::vector<std::string> list_extension_ids(const std::string& path) const override;
  // Starts the implementation in the project root; the error text names what is missing or
  // the whole chain of the failed start.
  std::expected<std::unique_ptr<zarvek_lsp::RunningExtension>, std::string> open_extension(
      const std::string& id) const override;

 private:
  ExtensionContext context_;
};

}  // namespace zarvek_lint

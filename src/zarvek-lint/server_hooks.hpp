// What the `server` command hands to the language server from its lint sessions: the
// callback that lints one editor buffer through the session for its path, and the extension
// host through which the server's workers start the extension implementations of the sessions.
//
// Ownership: both hold a reference to the sessions, which must outlive the server run.
// Thread safety: the callback and the host's `list_extension_ids` are called on the loop
// thread only; `open_extension` is called by every worker at once; a running extension belongs
// to the one worker that opened it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zarvek-lint/lint_session.hpp"
#include "zarvek-lint/server_sessions.hpp"
#include "zarvek-lsp/extension_runs.hpp"
#include "zarvek-lsp/server_loop.hpp"

namespace zarvek_lint {

// The findings of the rules that apply to the buffer's path, finished as a lint run finishes
// its findings (rule ignores, overrides, configured severities, `languages`), in the session
// for that path; none for a text that is not UTF-8 or a path whose session does not load.
zarvek_lsp::LintCallback session_lint_callback(ServerSessions& sessions);

// The extension implementations of the sessions for the language server, those of a
// document's path taken from the session for that path. An id is the rule id for a rule's
// first implementation and "{rule id}#{index}" for any other, followed by "@{session}" for a
// session other than the first, so that one id never stands for two programs; rules of the
// whole project are left to `zarvek lint`.
class SessionExtensionHost : public zarvek_lsp::ExtensionHost {
 public:
  explicit SessionExtensionHost(ServerSessions& sessions) : sessions_(sessions) {}

  std::vector<std::string> list_extension_ids(const std::string& path) const override;
  // Starts the implementation in the root of its session's project; the error text names what
  // is missing or the whole chain of the failed start.
  std::expected<std::unique_ptr<zarvek_lsp::RunningExtension>, std::string> open_extension(
      const std::string& id, std::stop_token stop) const override;
  // The id without the number of its session: the rule id, or "{rule id}#{index}".
  std::string shown_extension_id(const std::string& id) const override;

 private:
  ServerSessions& sessions_;
};

}  // namespace zarvek_lint

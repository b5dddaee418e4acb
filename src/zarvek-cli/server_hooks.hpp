// What the `server` command hands to the language server from a lint session: the callback
// that lints one editor buffer through the session's engine.
//
// Ownership: the callback holds a reference to the session, which must outlive the server run.
// Thread safety: the language server calls it on its loop thread only; the session is only read.
#pragma once

#include "zarvek-cli/lint_session.hpp"
#include "zarvek-lsp/server_loop.hpp"

namespace zarvek_cli {

// The findings of the rules that apply to the buffer's path; none for a text that is not UTF-8.
zarvek_lsp::LintCallback session_lint_callback(const LintSession& session);

}  // namespace zarvek_cli

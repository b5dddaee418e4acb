// The lint callback of the language server.
#include "zarvek-cli/server_hooks.hpp"

#include "platform/text/utf8.hpp"

namespace zarvek_cli {

// Validates the buffer on each call and lints the resulting view. Invalid UTF-8 gives an empty
// list, which looks the same as no findings.
zarvek_lsp::LintCallback session_lint_callback(const LintSession& session) {
  return [&session](const std::string& path, const std::string& text) -> std::vector<zarvek_core::Diagnostic> {
    const auto utf8 = platform::Utf8View::validate(text);
    if (!utf8) return {};
    return zarvek_core::lint_buffer(session.engine, path, *utf8);
  };
}

}  // namespace zarvek_cli

// The `server` command: a lint session built with every lint switch at its default, then the
// language server on standard input and output over that session until the client ends it.
#include <filesystem>
#include <system_error>

#include "zarvek-cli/commands.hpp"
#include "zarvek-cli/lint_session.hpp"
#include "zarvek-cli/server_hooks.hpp"
#include "zarvek-lsp/language_server.hpp"

namespace zarvek_cli {

std::expected<void, platform::ChainedError> run_server(const ServerArgs& args) {
  // A project that does not load stops here, before anything is read from standard input.
  LintArgs lint_args;
  lint_args.project = args.project;
  auto session = build_lint_session(lint_args);
  if (!session) return std::unexpected(std::move(session.error()));

  std::error_code error;
  const std::filesystem::path root = std::filesystem::current_path(error);
  if (error) {
    return std::unexpected(platform::ChainedError(error.message()).wrap("cannot read the working directory"));
  }

  const SessionExtensionHost host(session->extensions);
  zarvek_lsp::ServerOptions options;
  options.host = &host;
  options.extensions = args.extensions;
  auto served = zarvek_lsp::run_language_server(root, session_lint_callback(*session), options);
  if (!served) return std::unexpected(platform::ChainedError(served.error()).wrap("the server failed"));
  return {};
}

}  // namespace zarvek_cli

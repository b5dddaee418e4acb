// The `server` command: the lint session of the working folder built with every lint switch at
// its default (with the sessions that documents of another trust call for built later), then
// the language server on standard input and output over them until the client ends it.
#include <filesystem>
#include <system_error>

#include "zarvek-cli/commands.hpp"
#include "zarvek-lint/server_hooks.hpp"
#include "zarvek-lint/server_sessions.hpp"
#include "zarvek-lsp/language_server.hpp"

namespace zarvek_cli {

std::expected<void, platform::ChainedError> run_server(const ServerArgs& args) {
  // A project that does not load stops here, before anything is read from standard input.
  zarvek_lint::LintArgs lint_args;
  lint_args.project = args.project;
  auto sessions = zarvek_lint::ServerSessions::start(lint_args);
  if (!sessions) return std::unexpected(std::move(sessions.error()));

  std::error_code error;
  const std::filesystem::path root = std::filesystem::current_path(error);
  if (error) {
    return std::unexpected(platform::ChainedError(error.message()).wrap("cannot read the working directory"));
  }

  const zarvek_lint::SessionExtensionHost host(**sessions);
  zarvek_lsp::ServerOptions options;
  options.host = &host;
  options.extensions = args.extensions;
  auto served = zarvek_lsp::run_language_server(root, zarvek_lint::session_lint_callback(**sessions), options);
  if (!served) return std::unexpected(platform::ChainedError(served.error()).wrap("the server failed"));
  return {};
}

}  // namespace zarvek_cli

// The entry of the `server` command: the language server on the program's own standard input
// and output.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "zarvek-lsp/server_loop.hpp"

namespace zarvek_lsp {

// Serves standard input and output until the client ends the session. Standard output stays
// locked for the whole loop. The error is the text of a read failure or a failed write.
std::expected<void, std::string> run_language_server(const std::filesystem::path& root, const LintCallback& callback,
                                                     const ServerOptions& options);

}  // namespace zarvek_lsp

// The language server over the process's standard streams.
#include "zarvek-lsp/language_server.hpp"

#include <unistd.h>

#include <memory>

#include "platform/process/standard_output.hpp"

namespace zarvek_lsp {

namespace {

// Standard output under its process-wide lock, held for as long as this lives.
class LockedStdout final : public MessageOutput {
 public:
  std::expected<void, std::error_code> write_and_flush(std::string_view bytes) override {
    out_.write(bytes);
    return out_.finish();
  }

 private:
  platform::StdoutWriter out_;
};

}  // namespace

std::expected<void, std::string> run_language_server(const std::filesystem::path& root, const LintCallback& callback,
                                                     const ServerOptions& options) {
  return serve_messages(BufferedInput(platform::FileDescriptor(STDIN_FILENO)), std::make_unique<LockedStdout>(), root,
                        callback, options);
}

}  // namespace zarvek_lsp

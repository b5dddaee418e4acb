// The commands whose code is not written yet: each fails with a plain error instead of pretending to run.
#include <fmt/format.h>

#include "zarvek-cli/commands.hpp"

namespace zarvek_cli {

namespace {

platform::ChainedError not_built(std::string_view command) {
  return platform::ChainedError(fmt::format("`zarvek {}` is not built yet", command));
}

}  // namespace

std::expected<void, platform::ChainedError> run_server(const ServerArgs&) {
  return std::unexpected(not_built("server"));
}

}  // namespace zarvek_cli

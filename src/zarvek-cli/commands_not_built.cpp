// The commands whose code is not written yet: each fails with a plain error instead of pretending to run.
#include <fmt/format.h>

#include "zarvek-cli/commands.hpp"

namespace zarvek_cli {

namespace {

platform::ChainedError not_built(std::string_view command) {
  return platform::ChainedError(fmt::format("`zarvek {}` is not built yet", command));
}

}  // namespace

std::expected<int, platform::ChainedError> run_lint(const LintArgs& args) {
  // The lint command's first check, made before anything is read.
  if (args.statistics && (args.output_format == OutputFormat::Sarif || args.output_format == OutputFormat::Github)) {
    return std::unexpected(platform::ChainedError(
        fmt::format("--statistics works with the text and json output formats, not {}", name_of(args.output_format))));
  }
  return std::unexpected(not_built("lint"));
}

std::expected<void, platform::ChainedError> run_server(const ServerArgs&) {
  return std::unexpected(not_built("server"));
}

}  // namespace zarvek_cli

// The entry point of the `zarvek` program.
#include <CLI/CLI.hpp>

#include <string>

#include "platform/process/child_process.hpp"
#include "zarvek-cli/version.hpp"

int main(int argc, char** argv) {
  // A write to an extension that has exited must be an error value, not the end of the linter.
  platform::ignore_sigpipe();
  CLI::App app{"A fast linter for whole repositories", std::string(zarvek_cli::kProgramName)};
  app.set_version_flag("--version", std::string(zarvek_cli::kProgramName) + " " + std::string(zarvek_cli::kVersion));
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return 2;
  }
  return 0;
}

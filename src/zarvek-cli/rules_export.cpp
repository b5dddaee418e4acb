// `zarvek rules export`: the option checks, then the standards site, catalog.json, the rules
// block of an agents file or the judge's rubric.
#include <fmt/format.h>

#include "zarvek-cli/agents_block.hpp"
#include "zarvek-cli/catalog_json.hpp"
#include "zarvek-cli/commands.hpp"
#include "zarvek-cli/export_files.hpp"
#include "zarvek-cli/project.hpp"
#include "zarvek-cli/rubric.hpp"
#include "zarvek-cli/site_pages.hpp"

namespace zarvek_cli {

// Checks the option combination before loading the project, then hands the project or its catalog
// to the writer of the chosen format. `--check` with Json fails at once, for example, while
// AgentsMd without an output path gets the missing output error.
std::expected<void, platform::ChainedError> run_rules_export(const ExportArgs& args) {
  if (args.check && (args.format == ExportFormat::Markdown || args.format == ExportFormat::Json)) {
    return std::unexpected(platform::ChainedError("--check applies to --format agents-md and tolgo"));
  }
  // Returns before the output check and the project load, so this format needs no output path
  // here.
  if (args.format == ExportFormat::Tolgo) return export_rubric(args);
  if (!args.output) return std::unexpected(missing_output_error(args.format));
  auto project = load_project(args.project);
  if (!project) return std::unexpected(project.error());
  switch (args.format) {
    case ExportFormat::Json:
      return write_export_files(*args.output, {ExportFile{"catalog.json", write_catalog_json(project->catalog)}});
    case ExportFormat::Markdown: return write_export_files(*args.output, build_site(project->catalog));
    case ExportFormat::AgentsMd: return export_agents_block(*project, *args.output, args.check, args.base_url);
    // Already handled by the early return above; the case is here to complete the switch.
    case ExportFormat::Tolgo: break;
  }
  return {};
}

}  // namespace zarvek_cli

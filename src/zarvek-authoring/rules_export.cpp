// `zarvek rules export`: the option checks, then the standards site, catalog.json, the rules
// block of an agents file or the judge's rubric.
#include <fmt/format.h>

#include "zarvek-authoring/agents_block.hpp"
#include "zarvek-authoring/catalog_json.hpp"
#include "zarvek-authoring/export_files.hpp"
#include "zarvek-authoring/rubric.hpp"
#include "zarvek-authoring/rules_commands.hpp"
#include "zarvek-authoring/site_pages.hpp"
#include "zarvek-project/project.hpp"

namespace zarvek_authoring {

// Dispatches on the export format and puts the cheap refusals before any reading. The rubric
// branches off first, so it meets neither the output check nor the project load here and gets the
// whole of `args`. The other formats need an output path and a loaded project, and each ends in
// one call whose result, error or not, is returned unchanged.
std::expected<void, platform::ChainedError> run_rules_export(const ExportArgs& args) {
  if (args.check &&
      (args.format == zarvek_project::ExportFormat::Markdown || args.format == zarvek_project::ExportFormat::Json)) {
    return std::unexpected(platform::ChainedError("--check applies to --format agents-md and tolgo"));
  }
  // This has to stay above the output check: a rubric export without an output path would
  // otherwise be refused here.
  if (args.format == zarvek_project::ExportFormat::Tolgo) return export_rubric(args);
  if (!args.output) return std::unexpected(missing_output_error(args.format));
  auto project = zarvek_project::load_project(args.project);
  if (!project) return std::unexpected(project.error());
  switch (args.format) {
    case zarvek_project::ExportFormat::Json:
      return write_export_files(*args.output, {ExportFile{"catalog.json", write_catalog_json(project->catalog)}});
    case zarvek_project::ExportFormat::Markdown: return write_export_files(*args.output, build_site(project->catalog));
    case zarvek_project::ExportFormat::AgentsMd:
      return export_agents_block(*project, *args.output, args.check, args.base_url);
    // Not reached, because this format has already returned above the switch.
    case zarvek_project::ExportFormat::Tolgo: break;
  }
  return {};
}

}  // namespace zarvek_authoring

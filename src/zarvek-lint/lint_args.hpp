// `LintArgs`: the options of `zarvek lint`, as the command line fills them. The language server's session is built
// from the same record, with every switch at its default. A plain value.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zarvek-project/project_args.hpp"
#include "zarvek-project/value_sets.hpp"

namespace zarvek_lint {

struct LintArgs {
  std::vector<std::filesystem::path> paths;  // empty when none is given
  zarvek_project::ProjectArgs project;
  zarvek_project::OutputFormat output_format = zarvek_project::OutputFormat::Text;
  bool force_exclude = false;
  bool statistics = false;
  bool exit_zero = false;
  std::optional<std::string> ext;
  std::optional<std::filesystem::path> judged;
  std::size_t batch = 256;
  bool no_norvel = false;
  bool no_prefilter = false;
  std::optional<std::filesystem::path> cache_dir;
  bool cache = false;
  bool timings = false;
  std::optional<std::filesystem::path> extra_rules;
  bool no_regions = false;
  bool no_subtree_skip = false;
};

}  // namespace zarvek_lint

// The options of the authoring tools of `rules` (`ExportArgs`, `NewArgs`, `TestArgs`, `ConformArgs`), as the command
// line fills them. Plain values.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zarvek-project/project_args.hpp"
#include "zarvek-project/value_sets.hpp"

namespace zarvek_authoring {

struct ExportArgs {
  zarvek_project::ExportFormat format = zarvek_project::ExportFormat::Markdown;
  std::optional<std::filesystem::path> output;
  std::filesystem::path agents_md;
  bool check = false;
  std::string base_url;
  zarvek_project::ProjectArgs project;
};

struct NewArgs {
  std::string rule;  // "<family>/<slug>"
  zarvek_project::NewRuleKind kind = zarvek_project::NewRuleKind::Norvel;
  std::string language;
  std::optional<zarvek_project::NewRuleRuntime> runtime;
  std::optional<std::string> standard;
  std::optional<std::string> tool;
  std::optional<std::string> docs;
  std::optional<std::string> config;
  std::filesystem::path catalog;
};

struct TestArgs {
  std::vector<std::string> rules;  // empty: every judgment rule of the catalog
  zarvek_project::JudgeChoice judge = zarvek_project::JudgeChoice::Tolgo;
  std::filesystem::path catalog;
  std::string tolgo;  // the judge's command, split into words on spaces by the command
};

struct ConformArgs {
  std::filesystem::path catalog;
};

}  // namespace zarvek_authoring

// `ProjectArgs`: the options that choose the configuration and the rules, shared by every command that loads a
// project. A plain value, filled by the command line and read by project loading.
#pragma once

#include <string>
#include <vector>

#include "zarvek-config/config_settings.hpp"
#include "zarvek-project/value_sets.hpp"

namespace zarvek_project {

struct ProjectArgs {
  std::vector<zarvek_config::ConfigArg> config;  // in command-line order
  std::vector<std::string> select;               // each occurrence split at ","
  std::vector<std::string> extend_select;
  std::vector<std::string> ignore;
  bool preview = false;  // of `--preview` and `--no-preview` only the last given is set
  bool no_preview = false;
  ScopeChoice scope = ScopeChoice::All;
};

}  // namespace zarvek_project

// The defaults of the configuration records.
#include "zarvek-config/config_records.hpp"

namespace zarvek_config {

std::vector<std::string> default_rule_dirs() { return {".zarvek/rules"}; }

Config default_config() { return Config{}; }

}  // namespace zarvek_config

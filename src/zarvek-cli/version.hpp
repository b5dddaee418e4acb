// The program's name and version as `--version` prints them.
#pragma once

#include <string_view>

namespace zarvek_cli {

inline constexpr std::string_view kProgramName = "zarvek";
inline constexpr std::string_view kVersion = "0.11.0";

}  // namespace zarvek_cli

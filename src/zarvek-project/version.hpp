// The program's name and version as `--version` prints them, and the settings of the build that the command line shows
// as defaults.
#pragma once

#include <string_view>

namespace zarvek_project {

inline constexpr std::string_view kProgramName = "zarvek";
inline constexpr std::string_view kVersion = "0.11.0";

// The published standards site, where exported documents link each rule; ends in "/".
inline constexpr std::string_view kStandardsSiteUrl = ZARVEK_STANDARDS_SITE_URL;

}  // namespace zarvek_project

// Where the user's global git excludes file is: `core.excludesFile` of the user's git
// configuration ($XDG_CONFIG_HOME/git/config, then ~/.gitconfig, the later winning), or
// git's default $XDG_CONFIG_HOME/git/ignore (~/.config/git/ignore).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::walk {

// The value of `core.excludesFile` in the text of one git configuration file (sections and
// keys compared without regard to case, a quoted value unquoted, the last one winning); none
// when it does not set it.
std::optional<std::string> excludes_file_setting(std::string_view config_text);

// The path of the global excludes file from the environment's HOME and XDG_CONFIG_HOME; a
// leading "~/" of the setting stands for HOME. None when neither variable gives a place.
std::optional<std::string> global_excludes_path();

}  // namespace platform::walk

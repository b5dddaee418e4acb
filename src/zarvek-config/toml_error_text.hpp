// The TOML reader's text of a reading error, as configuration problems show it: with the
// document's text at hand, the line and column (and key path) followed by an excerpt of the
// offending line; for a table built in memory, which has no positions, the message followed
// by a line naming the key path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/read_error.hpp"

namespace zarvek_config {

// The lines of the text, the sentence first, with trailing Unicode white space removed from the
// last. `source` is the text that was parsed; without it the error's position is not shown.
std::vector<std::string> toml_error_text(const platform::ReadError& error, std::optional<std::string_view> source);

// What an error in a configuration file reached through a link says in place of its text.
inline constexpr std::string_view kLinkedConfigSentence =
    "the file the link leads to is not a valid configuration (name it with --config to see why)";

// The error's place without a word of the text read, for a file reached through a link: "line
// {}, column {}: " and `kLinkedConfigSentence`, without the position when the error has none.
std::string toml_error_place_text(const platform::ReadError& error);

}  // namespace zarvek_config

// The TOML reader's text of a reading error, as configuration problems show it: with the
// document's text at hand, the line and column (and key path) followed by an excerpt of the
// offending line; for a table built in memory, which has no positions, the message followed
// by a line naming the key path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/read_error.hpp"

namespace zarvek_config {

// The text, with trailing Unicode white space removed. `source` is the text that was parsed;
// without it the error's position is not shown.
std::string toml_error_text(const platform::ReadError& error, std::optional<std::string_view> source);

}  // namespace zarvek_config

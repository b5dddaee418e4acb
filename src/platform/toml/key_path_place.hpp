// Finding again, in a positioned TOML table, the value that a key path of the typed readers
// names ("rules.ZV001", "overrides[0].files", see platform/reader/key_path.hpp), for a message
// that tells a problem by its place in the file.
#pragma once

#include <optional>
#include <string_view>

#include "platform/text/source_position.hpp"
#include "platform/toml/value.hpp"

namespace platform::toml {

// The place of what `key_path` names in `table`: where the last key is written when the path
// ends in a key, where the element starts when it ends in a list position. Keys are matched as
// written, so a key that holds a "." or a "[" is found too. None when the table holds nothing
// there, when the path is empty, or when that place is not known (a value built in memory).
std::optional<SourcePosition> key_path_place(const TomlTable& table, std::string_view key_path);

}  // namespace platform::toml

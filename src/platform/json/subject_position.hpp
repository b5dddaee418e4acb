// Where a node of a parsed JSON document stands in its text. The JSON tree keeps no positions,
// so the text is walked once more beside the tree that `parse_json` built from it until the node
// is met; this is only done for an error (a typed reader's `ReadError::subject`), never while
// reading.
#pragma once

#include <optional>
#include <string_view>

#include "platform/json/value.hpp"
#include "platform/text/source_position.hpp"

namespace platform::json {

// The 1-based line and column (in bytes) of the last byte of `subject`: a value of `root` (its
// closing bracket for an array or an object, the place at which a reader has read it whole), or
// a member of one of its objects (the closing quote of its key). None when `subject` is no node
// of `root`. `root` must be what `parse_json(text)` gave.
std::optional<SourcePosition> json_subject_position(std::string_view text, const JsonValue& root, const void* subject);

}  // namespace platform::json

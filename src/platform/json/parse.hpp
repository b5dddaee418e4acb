// Reading JSON text into a `JsonValue`: one value, only whitespace after it, strings checked
// as UTF-8, nesting bounded so that hostile input cannot exhaust the stack or the memory.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "platform/json/value.hpp"
#include "platform/read_error.hpp"

namespace platform::json {

// Arrays and objects nested deeper than this are refused.
inline constexpr std::size_t kJsonDepthLimit = 128;

// A text that is not one JSON value: what is wrong, and where (1-based line and column of
// the byte at which reading stopped; the end of the text counts as one more byte).
struct JsonSyntaxError {
  std::string message;
  SourcePosition position;

  // "{message} at line {} column {}"
  std::string display() const;
};

std::expected<JsonValue, JsonSyntaxError> parse_json(std::string_view text, std::size_t depth_limit = kJsonDepthLimit);

}  // namespace platform::json

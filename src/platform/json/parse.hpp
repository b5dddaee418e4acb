// Reading JSON text into a `JsonValue`: one value, only whitespace after it, strings checked
// as UTF-8, nesting bounded so that hostile input cannot exhaust the stack or the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/json/value.hpp"
#include "platform/read_error.hpp"

namespace platform::json {

// Arrays and objects nested deeper than this are refused.
inline constexpr std::size_t kJsonDepthLimit = 128;

// A text that is not one JSON value: what is wrong, and where (1-based line and column of
// the byte at which reading stopped; the end of the text counts as one more byte). Or a text
// that the system refused the memory to read, which says nothing of the text: a caller that can
// do without this one text goes on, and no position is given.
struct JsonSyntaxError {
  std::string message;
  SourcePosition position;
  bool memory_refused = false;

  // "{message} at line {} column {}"; for a refusal, the sentence that says so.
  std::string display() const;
};

std::expected<JsonValue, JsonSyntaxError> parse_json(std::string_view text, std::size_t depth_limit = kJsonDepthLimit);

// What a streaming reader is told of a document, in order, without a tree being built. A
// handler returns false to stop the reading; it bounds the nesting it accepts itself.
class JsonEvents {
 public:
  virtual ~JsonEvents() = default;
  virtual bool null() = 0;
  virtual bool boolean(bool value) = 0;
  virtual bool negative_integer(std::int64_t value) = 0;
  virtual bool unsigned_integer(std::uint64_t value) = 0;
  // A number with a fraction or an exponent, or beyond 64 bits.
  virtual bool number(double value) = 0;
  // The texts are the reader's own: a handler may move them away.
  virtual bool string(std::string& text) = 0;
  virtual bool key(std::string& name) = 0;
  virtual bool begin_object() = 0;
  virtual bool end_object() = 0;
  virtual bool begin_array() = 0;
  virtual bool end_array() = 0;
};

// Reads `text` as `parse_json` does, telling `events` what it finds; true when the text was
// one JSON value and the handler never stopped. Why a text was refused is not kept.
bool stream_json(std::string_view text, JsonEvents& events);

}  // namespace platform::json

// Reading the members of a client message, whose shape the client decides: each step of a
// lookup takes what the last one found, none included, so a missing or mistyped member ends
// the lookup with none instead of failing. The lookups through a message that can be changed
// find what can be taken out of it (a document's text, which is not copied).
#pragma once

#include <string>
#include <string_view>

#include "platform/json/value.hpp"

namespace zarvek_lsp {

// The member `key` of `value` when `value` is an object that has it.
inline const platform::json::JsonValue* member(const platform::json::JsonValue* value, std::string_view key) {
  return value == nullptr ? nullptr : value->find(key);
}

inline platform::json::JsonValue* member(platform::json::JsonValue* value, std::string_view key) {
  return value == nullptr ? nullptr : value->find(key);
}

// The text of `value` when it is a string.
inline const std::string* text_of(const platform::json::JsonValue* value) {
  return value == nullptr ? nullptr : value->get_if<std::string>();
}
inline std::string* text_of(platform::json::JsonValue* value) {
  return value == nullptr ? nullptr : value->get_if<std::string>();
}

inline std::string string_or_empty(const platform::json::JsonValue* value) {
  const std::string* text = text_of(value);
  return text == nullptr ? std::string() : *text;
}

}  // namespace zarvek_lsp

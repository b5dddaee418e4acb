// Debug texts in the program's one form: records as `Name { field: value, … }`, lists as
// `[a, b]`, maps as `{"key": value}`, optional values as `Some(…)` or `None`, texts quoted
// with escapes. Each helper takes values already written, or a writer for the elements.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// A text in double quotes with the escapes of a quoted text.
std::string debug_text(std::string_view text);

// `Name { field: value, … }` from (field, written value) pairs in order; `Name {  }` for none.
std::string debug_record(std::string_view name, std::initializer_list<std::pair<std::string_view, std::string>> fields);

// `[a, b]`, each element written by `write`.
template <class Items, class Write>
std::string debug_list(const Items& items, Write write) {
  std::string out = "[";
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ", ";
    first = false;
    out += write(item);
  }
  return out + "]";
}

// `{"key": value, …}` from (key, value) entries in the order given.
template <class Entries, class Write>
std::string debug_map(const Entries& entries, Write write) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : entries) {
    if (!first) out += ", ";
    first = false;
    out += debug_text(key) + ": " + write(value);
  }
  return out + "}";
}

// `Some(value)` or `None`.
template <class T, class Write>
std::string debug_optional(const std::optional<T>& value, Write write) {
  return value ? "Some(" + write(*value) + ")" : "None";
}

}  // namespace platform

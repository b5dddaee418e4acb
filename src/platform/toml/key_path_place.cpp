// Walking a key path down a positioned TOML table.
#include "platform/toml/key_path_place.hpp"

#include <charconv>

namespace platform::toml {

namespace {

std::optional<SourcePosition> place_below(const TomlValue& value, std::string_view rest);

// `rest` starts with a key of the table.
std::optional<SourcePosition> place_in_table(const TomlTable& table, std::string_view rest) {
  for (const TomlEntry& entry : table.entries) {
    if (entry.key.empty() || !rest.starts_with(entry.key)) continue;
    const std::string_view after = rest.substr(entry.key.size());
    if (after.empty()) {
      if (entry.key_position) return entry.key_position;
      continue;
    }
    // a key that is the front of a longer one ("a" before "a.b") is tried, and the search goes
    // on when the path leads nowhere below it
    std::optional<SourcePosition> found;
    if (after.front() == '.') found = place_below(entry.value, after.substr(1));
    if (after.front() == '[') found = place_below(entry.value, after);
    if (found) return found;
  }
  return std::nullopt;
}

// `rest` is what the path says below `value`: a key, or a list position in brackets.
std::optional<SourcePosition> place_below(const TomlValue& value, std::string_view rest) {
  if (const TomlTable* table = value.as_table(); table != nullptr && !rest.starts_with('[')) {
    return place_in_table(*table, rest);
  }
  const TomlArray* array = value.as_array();
  if (array == nullptr || !rest.starts_with('[')) return std::nullopt;
  const std::size_t close = rest.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  std::size_t index = 0;
  const auto [end, error] = std::from_chars(rest.data() + 1, rest.data() + close, index);
  if (error != std::errc() || end != rest.data() + close || index >= array->size()) return std::nullopt;
  const TomlValue& element = (*array)[index];
  const std::string_view after = rest.substr(close + 1);
  if (after.empty()) return element.position();
  if (after.front() == '.') return place_below(element, after.substr(1));
  return place_below(element, after);
}

}  // namespace

std::optional<SourcePosition> key_path_place(const TomlTable& table, std::string_view key_path) {
  if (key_path.empty()) return std::nullopt;
  return place_in_table(table, key_path);
}

}  // namespace platform::toml

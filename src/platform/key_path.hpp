// Key paths of the typed readers: key names joined by dots, list positions in brackets
// ("labels.A", "rewriters[0]"); the empty path is the document's root.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline std::string path_key(std::string_view parent, std::string_view key) {
  std::string out(parent);
  if (!out.empty()) out += '.';
  out += key;
  return out;
}

inline std::string path_index(std::string_view parent, std::size_t index) {
  return std::string(parent) + "[" + std::to_string(index) + "]";
}

}  // namespace platform

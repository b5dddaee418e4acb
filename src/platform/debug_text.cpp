// Debug texts of records and quoted texts.
#include "platform/debug_text.hpp"

#include <fmt/format.h>

#include "platform/reader/messages.hpp"

namespace platform {

// Writes debug strings: a bare text is passed to `reader::quoted`, while a record joins names and
// already written values as they are, giving for example `Point { x: 1, y: 2 }`.
std::string debug_text(std::string_view text) { return reader::quoted(text); }

std::string debug_record(std::string_view name,
                         std::initializer_list<std::pair<std::string_view, std::string>> fields) {
  std::string out = fmt::format("{} {{ ", name);
  bool first = true;
  for (const auto& [field, value] : fields) {
    if (!first) out += ", ";
    first = false;
    out += fmt::format("{}: {}", field, value);
  }
  return out + " }";
}

}  // namespace platform

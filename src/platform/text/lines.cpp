// Splitting a text into its lines and joining them again.
#include "platform/text/lines.hpp"

namespace platform {

// Cuts a text at an end character and joins lines back; joining adds no final line feed, so "a\n"
// splits into "a" and comes back as "a".
std::vector<std::string> split_lines(std::string_view text) { return split_ended(text, '\n'); }

std::vector<std::string> split_ended(std::string_view text, char end) {
  std::vector<std::string> parts;
  while (!text.empty()) {
    const std::size_t at = text.find(end);
    parts.emplace_back(text.substr(0, at));
    // No end character remains, so the part just added was the last.
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return parts;
}

std::string joined_lines(std::span<const std::string> lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

}  // namespace platform

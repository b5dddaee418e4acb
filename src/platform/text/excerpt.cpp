// Rendering of a caret excerpt.
#include "platform/text/excerpt.hpp"

#include <fmt/format.h>

#include "platform/text/utf8.hpp"

namespace platform {

namespace {

// White space that lines a caret up under 1-based character `column` of `line`: a tab for
// each tab of the line before it, a space for every other character.
std::string caret_padding(std::string_view line, std::size_t column) {
  std::string out;
  for (std::size_t at = 0; at < line.size() && out.size() + 1 < column;) {
    out += line[at] == '\t' ? '\t' : ' ';
    next_code_point(line, at);
  }
  return out;
}

}  // namespace

std::optional<std::string> caret_excerpt(const LineIndex& index, SourcePosition position) {
  const auto raw = index.line_text(position.line);
  if (!raw) return std::nullopt;
  const std::string text = utf8_lossy(*raw);
  const std::string gutter(fmt::formatted_size("{}", position.line), ' ');
  return fmt::format("{} |\n{} | {}\n{} | {}^", gutter, position.line, text, gutter, caret_padding(text, position.column));
}

}  // namespace platform

// Rendering of a caret excerpt.
#include "platform/text/excerpt.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <vector>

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

// The part of `line` to show, and the caret's 1-based character column within it.
std::pair<std::string, std::size_t> window_around(const std::string& line, std::size_t column) {
  std::vector<std::size_t> starts;  // byte offset of each character
  for (std::size_t at = 0; at < line.size();) {
    starts.push_back(at);
    next_code_point(line, at);
  }
  if (starts.size() <= kExcerptLineChars) return {line, column};
  constexpr std::size_t kSide = kExcerptLineChars / 2;
  const std::size_t caret = std::min(column == 0 ? 0 : column - 1, starts.size());
  const std::size_t first = caret > kSide ? caret - kSide : 0;
  const std::size_t last = std::min(caret + kSide, starts.size());
  std::string shown = first > 0 ? "…" : "";
  const std::size_t end_byte = last < starts.size() ? starts[last] : line.size();
  shown.append(line, starts[first], end_byte - starts[first]);
  if (last < starts.size()) shown += "…";
  return {std::move(shown), caret - first + 1 + (first > 0 ? 1 : 0)};
}

}  // namespace

std::optional<std::vector<std::string>> caret_excerpt(const LineIndex& index, SourcePosition position) {
  const auto raw = index.line_text(position.line);
  if (!raw) return std::nullopt;
  const auto [text, column] = window_around(utf8_lossy(*raw), position.column);
  const std::string gutter(fmt::formatted_size("{}", position.line), ' ');
  return std::vector<std::string>{fmt::format("{} |", gutter), fmt::format("{} | {}", position.line, text),
                                  fmt::format("{} | {}^", gutter, caret_padding(text, column))};
}

}  // namespace platform

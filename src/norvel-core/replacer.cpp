// Indentation look-back and re-indentation of lines.
#include "norvel-core/replacer.hpp"

#include <algorithm>
#include <string>

#include "platform/invariant.hpp"

namespace norvel_core {

// Walks backwards and restarts the count at every byte that isn't a space, so on reaching the line
// feed it holds just the run that opens the line. For "\n  ab" and position 5, `b` and `a` give 0,
// then the two spaces give 2.
std::size_t indentation_at(std::string_view text, std::size_t position) {
  if (position > text.size()) platform::invariant_failure("indentation asked for a position beyond the text");
  std::size_t spaces = 0;
  const std::size_t floor = position > kIndentLookBack ? position - kIndentLookBack : 0;
  for (std::size_t i = position; i > floor; --i) {
    const char c = text[i - 1];
    if (c == '\n') return spaces;
    spaces = c == ' ' ? spaces + 1 : 0;
  }
  // No line feed was met. Within the look-back the walk reached the start of the text, which
  // begins a line too.
  return position <= kIndentLookBack ? spaces : 0;
}

CowText reindent_lines(std::size_t target, std::string_view text, std::size_t current) {
  // The borrowed result views `text`, which must outlive it.
  if (current == target || text.find('\n') == std::string_view::npos) return CowText::borrowed(text);
  std::string out;
  if (current > target) {
    const std::size_t cut = current - target;
    out.reserve(text.size());
    std::size_t start = 0;
    while (start <= text.size()) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      std::string_view line = text.substr(start, end - start);
      // A line of spaces alone yields npos, which passes the second test, so the length test
      // decides. With a cut of 2, "    a" becomes "  a" and " b" stays whole.
      if (line.size() >= cut && line.find_first_not_of(' ') >= cut) line.remove_prefix(cut);
      out += line;
      if (end == text.size()) break;
      out += '\n';
      start = end + 1;
    }
  } else {
    const std::string pad(target - current, ' ');
    out.reserve(text.size() + pad.size() * 4);
    for (char c : text) {
      out += c;
      if (c == '\n') out += pad;
    }
  }
  return CowText::owned(std::move(out));
}

}  // namespace norvel_core

// The occurrences of a few short needles (line feeds, comment markers) in one text, each needle
// searched once over the whole text when first asked for and then looked up by binary search.
// This keeps repeated questions such as "where does the comment that starts here end" from
// rescanning the text: the scanners of crafted texts stay linear. One object per text and thread.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarvek_norvel {

class TextOccurrences {
 public:
  explicit TextOccurrences(std::string_view text) : text_(text) {}

  std::string_view text() const { return text_; }
  // Every start of `needle` (non-empty), overlapping ones included, ascending.
  const std::vector<std::size_t>& starts(std::string_view needle);
  // The first start at or after `from`.
  std::optional<std::size_t> next(std::string_view needle, std::size_t from);
  // The last start whose occurrence ends at or before `end`.
  std::optional<std::size_t> last_ending_by(std::string_view needle, std::size_t end);
  // The starts of the occurrences lying wholly within [from, to), ascending.
  std::pair<const std::size_t*, const std::size_t*> within(std::string_view needle, std::size_t from, std::size_t to);

 private:
  std::string_view text_;
  std::deque<std::pair<std::string, std::vector<std::size_t>>> lists_;  // a deque: references stay valid
};

}  // namespace zarvek_norvel

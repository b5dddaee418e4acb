// Splitting catalog texts into lines.
#include "zarvek-catalog/text_lines.hpp"

namespace zarvek_catalog {

std::optional<std::string_view> TextLines::next() {
  if (at_ >= text_.size()) return std::nullopt;
  const std::size_t feed = text_.find('\n', at_);
  const bool ended_by_feed = feed != std::string_view::npos;
  const std::size_t end = ended_by_feed ? feed : text_.size();
  std::string_view line = text_.substr(at_, end - at_);
  // Stepping past the feed puts "a\n" at its end after one line, so the next call gives none.
  at_ = ended_by_feed ? feed + 1 : text_.size();
  const bool drop_return = ended_by_feed || last_ == LastCarriageReturn::Drop;
  // Removes one carriage return at most: "a\r\r\n" gives "a\r".
  if (drop_return && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace zarvek_catalog

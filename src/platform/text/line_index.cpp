// Building the line-start index, and offsets to lines and columns.
#include "platform/text/line_index.hpp"

#include <algorithm>
#include <cstring>

#include "platform/text/utf8.hpp"

namespace platform {

LineIndex::LineIndex(std::string_view text) : text_(text) {
  starts_.push_back(0);
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* at = begin; at < end;) {
    const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    if (feed == nullptr) break;
    at = static_cast<const char*>(feed) + 1;
    starts_.push_back(static_cast<std::size_t>(at - begin));
  }
}

std::size_t LineIndex::line_of(std::size_t offset) const {
  // the number of starts at or before the offset; the first start is 0, so at least 1
  return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin());
}

SourcePosition LineIndex::position_of(std::size_t offset, ColumnUnit unit) const {
  const std::size_t limit = std::min(offset, text_.size());
  const std::size_t line = line_of(limit);
  const std::size_t start = starts_[line - 1];
  const std::string_view before = text_.substr(start, limit - start);
  const std::size_t counted = unit == ColumnUnit::Characters ? count_characters(before) : before.size();
  return SourcePosition{line, counted + 1};
}

std::optional<std::string_view> LineIndex::line_text(std::size_t line) const {
  if (line == 0 || line > starts_.size()) return std::nullopt;
  const std::size_t start = starts_[line - 1];
  const std::size_t end = line < starts_.size() ? starts_[line] - 1 : text_.size();
  std::string_view text = text_.substr(start, end - start);
  if (text.ends_with('\r')) text.remove_suffix(1);
  return text;
}

const LineIndex& LazyLineIndex::get() const {
  std::call_once(built_, [this] { index_.emplace(text_); });
  return *index_;
}

}  // namespace platform

// Building the line-start index, and offsets to lines and columns.
#include "platform/text/line_index.hpp"

#include <algorithm>
#include <cstring>

#include "platform/text/utf8.hpp"

namespace platform {

namespace {

// Records where each line starts in one scan, then answers queries from those offsets. position_of
// clamps its offset, finds the line, and counts from the line's start: directly for a short
// stretch, otherwise as the difference of two running totals from characters_before. Those totals
// rest on checkpoints filled under a once flag, so concurrent const calls share a single build.
constexpr std::size_t kCheckpointBytes = 256;
// Shorter stretches are counted directly: no checkpoints are built for a file of short lines.
constexpr std::size_t kDirectCount = 4 * kCheckpointBytes;

}  // namespace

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
  std::size_t counted = limit - start;
  if (unit == ColumnUnit::Characters) {
    counted = counted <= kDirectCount ? count_characters(text_.substr(start, counted))
                                      : characters_before(limit) - characters_before(start);
  }
  return SourcePosition{line, counted + 1};
}

std::size_t LineIndex::characters_before(std::size_t offset) const {
  std::call_once(checkpoints_built_, [this] {
    checkpoints_.reserve(text_.size() / kCheckpointBytes + 1);
    std::uint64_t characters = 0;
    checkpoints_.push_back(0);
    // Only full blocks get a checkpoint, yet an offset up to the text's size has its entry: with
    // 600 bytes the entries stand for 0, 256 and 512, and offset 600 takes entry 2 and counts the
    // last 88 bytes. A character cut by a block edge counts once, in the block of its first byte.
    for (std::size_t at = kCheckpointBytes; at <= text_.size(); at += kCheckpointBytes) {
      characters += count_characters(text_.substr(at - kCheckpointBytes, kCheckpointBytes));
      checkpoints_.push_back(characters);
    }
  });
  const std::size_t checkpoint = offset / kCheckpointBytes;
  const std::size_t from = checkpoint * kCheckpointBytes;
  return static_cast<std::size_t>(checkpoints_[checkpoint]) + count_characters(text_.substr(from, offset - from));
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

// Byte offsets turned into the lines and columns people read. The index of line starts is
// built from a text in one pass; a position is then a halving search over the starts and a
// count of the characters before it on its line. On a long line (a minified file) that count
// starts from the nearest of the character counts kept every 256 bytes, built in one more pass
// the first time a long line needs one: a position costs the same whatever its line's length,
// and all the findings of a file cost one pass over it plus a little per finding.
//
// Lines end after each "\n" only: a "\r" before it belongs to its line. The first line starts
// at 0, and a text that ends with "\n" has an empty last line that starts at its length.
//
// Ownership: a `LineIndex` views the text it was built from, which must outlive it.
// Thread safety: a built `LineIndex` is immutable and may be read from many threads at once;
// `LazyLineIndex` builds its index at most once, however many threads ask for it together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/text/source_position.hpp"

namespace platform {

// How a column counts: in characters (the text is valid UTF-8), or in bytes (it is not).
enum class ColumnUnit { Characters, Bytes };

class LineIndex {
 public:
  explicit LineIndex(std::string_view text);
  LineIndex(const LineIndex&) = delete;
  LineIndex& operator=(const LineIndex&) = delete;

  std::string_view text() const { return text_; }
  // Byte offsets of the line starts, increasing; the first is 0.
  std::span<const std::size_t> line_starts() const { return starts_; }
  // At least 1: an empty text is one empty line.
  std::size_t line_count() const { return starts_.size(); }

  // The 1-based line holding byte `offset`; a line start belongs to the line it starts, and an
  // offset past the end lies on the last line.
  std::size_t line_of(std::size_t offset) const;

  // 1-based line and column of byte `offset`. An offset past the end is the end of the text;
  // one inside a multi-byte character gets the column after the characters that begin
  // before it.
  SourcePosition position_of(std::size_t offset, ColumnUnit unit) const;

  // The text of 1-based `line` without its line end ("\n", "\r\n", or a "\r" that ends the
  // text); none past the last line.
  std::optional<std::string_view> line_text(std::size_t line) const;

 private:
  // The characters in the text before `offset`, counted from the nearest checkpoint.
  std::size_t characters_before(std::size_t offset) const;

  std::string_view text_;
  std::vector<std::size_t> starts_;
  // Entry k: the characters in the first k * 256 bytes; built on first need.
  mutable std::once_flag checkpoints_built_;
  mutable std::vector<std::uint64_t> checkpoints_;
};

// The line index of a text, built on first use and kept.
class LazyLineIndex {
 public:
  explicit LazyLineIndex(std::string_view text) : text_(text) {}
  LazyLineIndex(const LazyLineIndex&) = delete;
  LazyLineIndex& operator=(const LazyLineIndex&) = delete;

  const LineIndex& get() const;

 private:
  std::string_view text_;
  mutable std::once_flag built_;
  mutable std::optional<LineIndex> index_;
};

}  // namespace platform

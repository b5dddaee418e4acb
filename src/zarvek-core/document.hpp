// `Document`: one file as the rules see it, for the length of one lint call: its display path,
// its bytes, the same bytes as text when they are valid UTF-8, and a line index built on first
// use, through which byte offsets become 1-based lines and columns (columns count characters
// in a UTF-8 file, bytes otherwise).
//
// Ownership: borrows the path and the bytes from the caller, who keeps them alive while the
// Document lives. Thread safety: every method may be called from many threads at once; the
// line index is built once, by the first caller that asks for a position.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/text/line_index.hpp"
#include "platform/text/utf8.hpp"

namespace zarvek_core {

class Document {
 public:
  // `text` is set when `bytes` is valid UTF-8.
  static Document from_bytes(std::string_view path, std::string_view bytes) {
    return Document(path, bytes, platform::Utf8View::validate(bytes));
  }
  // An editor buffer: the bytes are the text.
  static Document from_text(std::string_view path, platform::Utf8View text) { return Document(path, text.str(), text); }

  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  std::string_view path() const { return path_; }
  std::string_view bytes() const { return bytes_; }
  const std::optional<platform::Utf8View>& text() const { return text_; }

  // The 1-based line and column of byte `offset`; an offset past the end is the end of the
  // file, and one inside a multi-byte character gets the column after the characters that
  // begin before it.
  platform::SourcePosition position_of_offset(std::uint64_t offset) const;

  // The index of line starts (builds it on first use).
  const platform::LineIndex& line_index() const { return lines_.get(); }

 private:
  Document(std::string_view path, std::string_view bytes, std::optional<platform::Utf8View> text)
      : path_(path), bytes_(bytes), text_(text), lines_(bytes) {}

  std::string_view path_;
  std::string_view bytes_;
  std::optional<platform::Utf8View> text_;
  platform::LazyLineIndex lines_;
};

}  // namespace zarvek_core

// The hash, slash and markup comment lexers.
#include "zarvek-core/suppress/comment_spans.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#include "zarvek-norvel/expression_words.hpp"
#include "zarvek-norvel/parse_region.hpp"

namespace zarvek_core {

namespace {

bool holds_line_feed(std::string_view text, std::size_t start, std::size_t end) {
  return std::memchr(text.data() + start, '\n', end - start) != nullptr;
}

std::size_t line_end(std::string_view text, std::size_t from) {
  const std::size_t found = text.find('\n', from);
  return found == std::string_view::npos ? text.size() : found;
}

// The end (exclusive) of the quoted string opened at `open`: a backslash skips two bytes, a
// line feed ends it before itself, the same quote ends it after itself.
std::size_t quoted_string_end(std::string_view text, std::size_t open) {
  const char quote = text[open];
  std::size_t j = open + 1;
  while (j < text.size()) {
    const char c = text[j];
    if (c == '\\') {
      j += 2;
    } else if (c == '\n') {
      return j;
    } else if (c == quote) {
      return j + 1;
    } else {
      ++j;
    }
  }
  return text.size();
}

// The end (exclusive) of the triple-quoted string opened at `open`.
std::size_t triple_string_end(std::string_view text, std::size_t open) {
  const char quote = text[open];
  std::size_t j = open + 3;
  while (j < text.size()) {
    if (text[j] == '\\') {
      j += 2;
    } else if (j + 2 < text.size() && text[j] == quote && text[j + 1] == quote && text[j + 2] == quote) {
      return j + 3;
    } else {
      ++j;
    }
  }
  return text.size();
}

// The suppression scan knows a file by its name only, not which grammar reads it: the lexer takes
// the widest set of words an expression may follow (TypeScript's, a superset of JavaScript's).
// A "/" read as a regular expression where a division was meant can only hide a comment (a
// finding shown that was to be silenced), never make one of the text of a regular expression.
constexpr zarvek_norvel::JsDialect kWidestDialect = zarvek_norvel::JsDialect::TypeScript;

class SlashLexer {
 public:
  explicit SlashLexer(std::string_view text) : text_(text) {}

  CommentSpans run();

 private:
  struct Frame {
    bool is_template;
    std::size_t open;     // a template's opening backquote
    std::uint32_t depth;  // an interpolation's open braces
  };

  void template_text();
  void code();
  std::optional<std::size_t> regex_end(std::size_t slash);
  void remember_failure();
  // The byte at `pos` is significant (no white space, no comment).
  void note(std::size_t pos);
  // Whether a "/" at the current position opens a regular expression.
  bool regex_may_start() const;

  std::string_view text_;
  std::size_t i_ = 0;
  std::optional<std::size_t> prev_;
  std::optional<std::size_t> before_word_;    // when `prev_` ends a word: the significant byte before it
  std::optional<std::size_t> division_;       // the last "/" read as a division
  std::optional<std::size_t> control_close_;  // the ")" that closed an `if`, `for`... header last
  std::vector<bool> parens_;                  // per open "(", whether it opens such a header
  std::vector<Frame> frames_;
  CommentSpans spans_;
  // For every (offset, inside a class) at which a regular-expression walk was found to reach
  // a line break or the end: bit 1 outside a class, bit 2 inside. A walk that meets a known
  // state stops there, so failed walks cost one pass in all.
  std::vector<std::uint8_t> failed_;
  std::vector<std::size_t> trail_;  // offset * 2 + in-class of the current walk
};

CommentSpans SlashLexer::run() {
  while (i_ < text_.size()) {
    if (!frames_.empty() && frames_.back().is_template) {
      template_text();
    } else {
      code();
    }
  }
  return std::move(spans_);
}

void SlashLexer::template_text() {
  const char c = text_[i_];
  if (c == '$' && i_ + 1 < text_.size() && text_[i_ + 1] == '{') {
    frames_.push_back(Frame{false, 0, 0});
    i_ += 2;
  } else if (c == '\\') {
    i_ += 2;
  } else if (c == '`') {
    const std::size_t open = frames_.back().open;
    frames_.pop_back();
    if (frames_.empty() && holds_line_feed(text_, open, i_ + 1)) spans_.strings.push_back({open, i_ + 1});
    note(i_);
    ++i_;
  } else {
    ++i_;
  }
}

void SlashLexer::code() {
  const char c = text_[i_];
  switch (c) {
    case '\t':
    case '\n':
    case '\f':
    case '\r':
    case ' ': ++i_; return;
    case '"':
    case '\'': {
      const std::size_t end = quoted_string_end(text_, i_);
      note(end - 1);
      i_ = end;
      return;
    }
    case '`':
      frames_.push_back(Frame{true, i_, 0});
      ++i_;
      return;
    case '{':
      if (!frames_.empty()) ++frames_.back().depth;
      note(i_++);
      return;
    case '}':
      if (!frames_.empty()) {
        if (frames_.back().depth == 0) {
          frames_.pop_back();
        } else {
          --frames_.back().depth;
        }
      }
      note(i_++);
      return;
    case '(':
      parens_.push_back(prev_ && zarvek_norvel::opens_control_header(text_, *prev_, before_word_));
      note(i_++);
      return;
    case ')':
      if (!parens_.empty()) {
        if (parens_.back()) control_close_ = i_;
        parens_.pop_back();
      }
      note(i_++);
      return;
    default: break;
  }
  if (c == '/' && i_ + 1 < text_.size() && text_[i_ + 1] == '/') {
    const std::size_t end = line_end(text_, i_ + 2);
    spans_.comments.push_back({i_ + 2, end});
    i_ = end;
    return;
  }
  if (c == '/' && i_ + 1 < text_.size() && text_[i_ + 1] == '*') {
    const std::size_t close = text_.find("*/", i_ + 2);
    const std::size_t end = close == std::string_view::npos ? text_.size() : close;
    spans_.comments.push_back({i_ + 2, end});
    i_ = close == std::string_view::npos ? text_.size() : close + 2;
    return;
  }
  if (c == '/') {
    if (!regex_may_start()) {
      division_ = i_;
    } else if (const auto end = regex_end(i_)) {
      note(*end);
      i_ = *end + 1;
      return;
    }
  }
  note(i_++);
}

void SlashLexer::note(std::size_t pos) {
  // a word byte after anything but a word byte begins a word: keep what came before it
  if (zarvek_norvel::is_region_word_byte(static_cast<unsigned char>(text_[pos])) &&
      !(prev_ && *prev_ + 1 == pos && zarvek_norvel::is_region_word_byte(static_cast<unsigned char>(text_[*prev_])))) {
    before_word_ = prev_;
  }
  prev_ = pos;
}

bool SlashLexer::regex_may_start() const {
  const zarvek_norvel::CodeBefore before{prev_, prev_ && division_ == prev_, prev_ && control_close_ == prev_};
  return zarvek_norvel::expression_may_start(text_, before, kWidestDialect);
}

std::optional<std::size_t> SlashLexer::regex_end(std::size_t slash) {
  trail_.clear();
  std::size_t j = slash + 1;
  bool in_class = false;
  while (j < text_.size() && text_[j] != '\n') {
    if (!failed_.empty() && (failed_[j] & (in_class ? 2 : 1)) != 0) break;
    trail_.push_back(j * 2 + (in_class ? 1 : 0));
    const char c = text_[j];
    if (c == '\\') {
      j += 2;
    } else if (c == '[') {
      in_class = true;
      ++j;
    } else if (c == ']') {
      in_class = false;
      ++j;
    } else if (c == '/' && !in_class) {
      return j;
    } else {
      ++j;
    }
  }
  remember_failure();
  return std::nullopt;
}

void SlashLexer::remember_failure() {
  if (trail_.empty()) return;
  if (failed_.empty()) failed_.assign(text_.size(), 0);
  for (const std::size_t state : trail_) failed_[state / 2] |= static_cast<std::uint8_t>(state % 2 == 0 ? 1 : 2);
}

}  // namespace

CommentSpans hash_comment_spans(std::string_view text, bool triple_quotes, bool after_blank_only) {
  CommentSpans spans;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      const bool triple = triple_quotes && i + 2 < text.size() && text[i + 1] == c && text[i + 2] == c;
      const std::size_t end = triple ? triple_string_end(text, i) : quoted_string_end(text, i);
      if (holds_line_feed(text, i, end)) spans.strings.push_back({i, end});
      i = std::max(end, i + 1);
    } else if (c == '#' &&
               (!after_blank_only || i == 0 || text[i - 1] == '\t' || text[i - 1] == '\n' || text[i - 1] == ' ')) {
      const std::size_t end = line_end(text, i + 1);
      spans.comments.push_back({i + 1, end});
      i = end;
    } else {
      ++i;
    }
  }
  return spans;
}

CommentSpans slash_comment_spans(std::string_view text) { return SlashLexer(text).run(); }

CommentSpans markup_comment_spans(std::string_view text) {
  CommentSpans spans;
  std::size_t from = 0;
  while (true) {
    const std::size_t open = text.find("<!--", from);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find("-->", open + 4);
    if (close == std::string_view::npos) {
      spans.comments.push_back({open + 4, text.size()});
      break;
    }
    spans.comments.push_back({open + 4, close});
    from = close + 3;
  }
  return spans;
}

CommentSpans comment_spans(std::string_view text, CommentStyle style) {
  switch (style) {
    case CommentStyle::Hash: return hash_comment_spans(text, true, false);
    case CommentStyle::HashAfterSpace: return hash_comment_spans(text, false, true);
    case CommentStyle::Slash: return slash_comment_spans(text);
    case CommentStyle::Markup: return markup_comment_spans(text);
  }
  return {};
}

}  // namespace zarvek_core

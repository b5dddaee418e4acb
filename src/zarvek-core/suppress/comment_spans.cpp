// The hash, slash and markup comment lexers.
#include "zarvek-core/suppress/comment_spans.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>

#include "zarvek-norvel/expression_words.hpp"
#include "zarvek-norvel/parse_region.hpp"
#include "zarvek-norvel/token_gaps.hpp"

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

// The suppression scan knows a file by its name only, not which grammar reads it: a "/" counts as
// proven only when every grammar of the family reads it alike.
using zarvek_norvel::Proof;
using zarvek_norvel::SlashReading;

// More ways of reading one stretch than this, and the lexer takes nothing more from the text: a
// stretch where so many readings stay apart is no code that a directive is written in.
constexpr std::size_t kMostReadings = 8;

struct Frame {
  bool is_template;
  std::size_t open;     // a template's opening backquote
  std::uint32_t depth;  // an interpolation's open braces

  bool operator==(const Frame&) const = default;
};

// One way of reading the text up to its cursor, and what it found since the readings parted.
struct Reading {
  std::size_t i = 0;
  std::optional<std::size_t> prev;
  std::optional<std::size_t> before_word;   // when `prev` ends a word: the significant byte before it
  std::optional<std::size_t> division;      // the last "/" read as a division
  std::optional<std::size_t> header_close;  // the last ")" that closed, or may have closed, a control header
  Proof header_proof = Proof::No;           // whether it did
  zarvek_norvel::GapBefore gap;             // what lies between `prev` and the cursor
  std::optional<std::size_t> before_token;  // the significant byte before the token that `prev` ends
  zarvek_norvel::GapBefore gap_before_token;
  std::vector<Proof> parens;  // per open "(", whether it opens such a header
  std::vector<Frame> frames;
  CommentSpans found;
};

bool is_word_byte(std::string_view text, std::size_t at) {
  return zarvek_norvel::is_region_word_byte(static_cast<unsigned char>(text[at]));
}

// Whether two readings go on alike from here: at the same place, knowing the same of the code
// before it.
bool same_state(std::string_view text, const Reading& a, const Reading& b) {
  const auto word_before = [&](const Reading& r) {
    return r.prev && is_word_byte(text, *r.prev) ? r.before_word : std::nullopt;
  };
  const auto divides = [](const Reading& r) { return r.prev && r.division == r.prev; };
  const auto header = [](const Reading& r) { return r.prev && r.header_close == r.prev ? r.header_proof : Proof::No; };
  const auto before_operator = [&](const Reading& r) {
    return r.prev && std::string_view("+-!").find(text[*r.prev]) != std::string_view::npos
               ? std::optional(
                     std::pair(r.before_token, r.gap_before_token.line_break || r.gap_before_token.wide_space))
               : std::nullopt;
  };
  return a.i == b.i && a.prev == b.prev && word_before(a) == word_before(b) && divides(a) == divides(b) &&
         before_operator(a) == before_operator(b) && header(a) == header(b) && a.gap.line_break == b.gap.line_break &&
         a.gap.wide_space == b.gap.wide_space && a.parens == b.parens && a.frames == b.frames;
}

// The ranges found by both readings.
std::vector<ByteRange> common_ranges(const std::vector<ByteRange>& a, const std::vector<ByteRange>& b) {
  std::vector<ByteRange> common;
  const auto before = [](const ByteRange& x, const ByteRange& y) {
    return x.start != y.start ? x.start < y.start : x.end < y.end;
  };
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common), before);
  return common;
}

void append(std::vector<ByteRange>& to, std::vector<ByteRange>& from) {
  to.insert(to.end(), from.begin(), from.end());
  from.clear();
}

class SlashLexer {
 public:
  explicit SlashLexer(std::string_view text) : text_(text), regular_expression_ends_(text) {}

  CommentSpans run();

 private:
  void step(Reading& reading);
  void template_text(Reading& reading);
  void code(Reading& reading);
  void slash(Reading& reading);
  // The byte at `pos` is significant (no white space, no comment).
  void note(Reading& reading, std::size_t pos) const;
  SlashReading slash_reading(const Reading& reading) const;
  // Folds the readings that have come to the same state as `readings_[index]` into it.
  void merge_into(std::size_t index);
  void keep(Reading& reading);

  std::string_view text_;
  zarvek_norvel::RegularExpressionEnds regular_expression_ends_;
  // The ways the text may read since they parted at a "/" that the code before it does not
  // prove: one mostly. Each keeps what it found, and only what every reading finds is kept.
  std::vector<Reading> readings_;
  std::optional<Reading> parted_;  // the division reading that the last step split off
  CommentSpans spans_;
};

CommentSpans SlashLexer::run() {
  readings_.emplace_back();
  while (true) {
    // the reading furthest behind goes on, so that readings that come to one state meet there
    std::size_t behind = 0;
    for (std::size_t r = 1; r < readings_.size(); ++r) {
      if (readings_[r].i < readings_[behind].i) behind = r;
    }
    if (readings_[behind].i >= text_.size()) break;
    step(readings_[behind]);
    if (parted_) {
      if (readings_.size() == kMostReadings) return std::move(spans_);
      readings_.push_back(std::move(*parted_));
      parted_.reset();
    }
    merge_into(behind);
  }
  while (readings_.size() > 1) {
    Reading& last = readings_.back();
    Reading& first = readings_.front();
    first.found.comments = common_ranges(first.found.comments, last.found.comments);
    first.found.strings = common_ranges(first.found.strings, last.found.strings);
    readings_.pop_back();
  }
  keep(readings_.front());
  return std::move(spans_);
}

void SlashLexer::merge_into(std::size_t index) {
  for (std::size_t r = readings_.size(); r-- > 0;) {
    if (r == index || !same_state(text_, readings_[r], readings_[index])) continue;
    Reading& kept = readings_[index];
    kept.found.comments = common_ranges(kept.found.comments, readings_[r].found.comments);
    kept.found.strings = common_ranges(kept.found.strings, readings_[r].found.strings);
    readings_.erase(readings_.begin() + static_cast<std::ptrdiff_t>(r));
    if (r < index) --index;
  }
  if (readings_.size() == 1) keep(readings_.front());
}

void SlashLexer::keep(Reading& reading) {
  append(spans_.comments, reading.found.comments);
  append(spans_.strings, reading.found.strings);
}

void SlashLexer::step(Reading& reading) {
  if (!reading.frames.empty() && reading.frames.back().is_template) {
    template_text(reading);
  } else {
    code(reading);
  }
}

void SlashLexer::template_text(Reading& reading) {
  std::size_t& i = reading.i;
  const char c = text_[i];
  if (c == '$' && i + 1 < text_.size() && text_[i + 1] == '{') {
    reading.frames.push_back(Frame{false, 0, 0});
    i += 2;
  } else if (c == '\\') {
    i += 2;
  } else if (c == '`') {
    const std::size_t open = reading.frames.back().open;
    reading.frames.pop_back();
    if (reading.frames.empty() && holds_line_feed(text_, open, i + 1)) {
      reading.found.strings.push_back({open, i + 1});
    }
    note(reading, i);
    ++i;
  } else {
    ++i;
  }
}

void SlashLexer::code(Reading& reading) {
  std::size_t& i = reading.i;
  const char c = text_[i];
  switch (c) {
    case '\n':
    case '\r':
      reading.gap.line_break = true;
      ++i;
      return;
    case '\t':
    case '\v':
    case '\f':
    case ' ': ++i; return;
    case '"':
    case '\'': {
      const std::size_t end = quoted_string_end(text_, i);
      note(reading, end - 1);
      i = end;
      return;
    }
    case '`':
      reading.frames.push_back(Frame{true, i, 0});
      ++i;
      return;
    case '{':
      if (!reading.frames.empty()) ++reading.frames.back().depth;
      note(reading, i++);
      return;
    case '}':
      if (!reading.frames.empty()) {
        if (reading.frames.back().depth == 0) {
          reading.frames.pop_back();
        } else {
          --reading.frames.back().depth;
        }
      }
      note(reading, i++);
      return;
    case '(':
      reading.parens.push_back(
          reading.prev ? zarvek_norvel::opens_control_header(text_, *reading.prev, reading.before_word) : Proof::No);
      note(reading, i++);
      return;
    case ')':
      if (!reading.parens.empty()) {
        if (reading.parens.back() != Proof::No) {
          reading.header_close = i;
          reading.header_proof = reading.parens.back();
        }
        reading.parens.pop_back();
      }
      note(reading, i++);
      return;
    case '/': return slash(reading);
    default: break;
  }
  if (static_cast<unsigned char>(c) >= 0x80) {
    if (const std::size_t gap = zarvek_norvel::gap_character_at(text_, i); gap > 0) {
      zarvek_norvel::note_gap(text_.substr(i, gap), reading.gap);
      i += gap;
      return;
    }
  }
  note(reading, i++);
}

void SlashLexer::slash(Reading& reading) {
  std::size_t& i = reading.i;
  if (i + 1 < text_.size() && text_[i + 1] == '/') {
    const std::size_t end = line_end(text_, i + 2);
    reading.found.comments.push_back({i + 2, end});
    i = end;
    return;
  }
  if (i + 1 < text_.size() && text_[i + 1] == '*') {
    const std::size_t close = text_.find("*/", i + 2);
    const std::size_t end = close == std::string_view::npos ? text_.size() : close;
    reading.found.comments.push_back({i + 2, end});
    if (text_.substr(i + 2, end - i - 2).find_first_of("\n\r") != std::string_view::npos ||
        text_.substr(i + 2, end - i - 2).find("\xE2\x80\xA8") != std::string_view::npos ||
        text_.substr(i + 2, end - i - 2).find("\xE2\x80\xA9") != std::string_view::npos) {
      reading.gap.line_break = true;
    }
    i = close == std::string_view::npos ? text_.size() : close + 2;
    return;
  }
  const SlashReading how = slash_reading(reading);
  const std::optional<std::size_t> end = how == SlashReading::Division ? std::nullopt
                                                                       : regular_expression_ends_.end_of(i);
  if (!end) {
    // a division, or no regular expression can end on the line: an ordinary byte
    if (how != SlashReading::RegularExpression) reading.division = i;
    note(reading, i++);
    return;
  }
  if (how == SlashReading::Unproven) {
    // the division reading goes on apart
    if (readings_.size() == 1) keep(reading);
    Reading divided = reading;
    divided.division = i;
    note(divided, i);
    ++divided.i;
    parted_ = std::move(divided);
  }
  note(reading, *end);
  i = *end + 1;
}

void SlashLexer::note(Reading& reading, std::size_t pos) const {
  // a token that begins here: keep what came before it
  if (zarvek_norvel::begins_token(text_, reading.prev, pos)) {
    if (is_word_byte(text_, pos)) reading.before_word = reading.prev;
    reading.before_token = reading.prev;
    reading.gap_before_token = reading.gap;
  }
  reading.prev = pos;
  reading.gap = zarvek_norvel::GapBefore{};
}

SlashReading SlashLexer::slash_reading(const Reading& reading) const {
  zarvek_norvel::CodeBefore before;
  before.last = reading.prev;
  before.before_word = reading.before_word;
  if (reading.prev) {
    if (reading.division == reading.prev) before.last_divides = Proof::Yes;
    if (reading.header_close == reading.prev) before.last_closes_header = reading.header_proof;
  }
  before.gap = reading.gap;
  before.before_operator = reading.before_token;
  before.gap_before_operator = reading.gap_before_token;
  return zarvek_norvel::read_slash_in_any_dialect(text_, before);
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

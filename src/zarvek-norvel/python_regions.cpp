// The Python statement scanner.
#include "zarvek-norvel/python_regions.hpp"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "zarvek-norvel/token_gaps.hpp"

namespace zarvek_norvel {

namespace {

// A format string's replacement field is code, and its format suffix (after a ":" at the
// field's own level) is text in which only "{" and "}" mean anything.
enum class Mode { Code, String, LongString, FormatSuffix };

// A letter of a string prefix, as the grammar reads one: any run of these right before a quote.
bool is_prefix_letter(char byte) { return std::string_view("fFtTrRbBuU").find(byte) != std::string_view::npos; }

// `rest` begins with `word` and the word does not go on.
bool starts_with_word(std::string_view rest, std::string_view word) {
  if (!rest.starts_with(word)) return false;
  if (rest.size() == word.size()) return true;
  const auto after = static_cast<unsigned char>(rest[word.size()]);
  return !((after >= 'a' && after <= 'z') || (after >= 'A' && after <= 'Z') || (after >= '0' && after <= '9') ||
           after == '_');
}

bool opens_block(std::string_view rest) {
  return starts_with_word(rest, "class") || starts_with_word(rest, "def") || starts_with_word(rest, "async");
}

class PythonScanner {
 public:
  PythonScanner(std::string_view text, std::size_t start, std::size_t end, std::size_t start_row,
                std::size_t base_indent)
      : text_(text), start_(start), end_(end), row_(start_row), base_(base_indent) {
    starts_.push_back(StatementStart{start, start_row, std::nullopt});
  }

  // Makes the pass record its lines and where it meets text it cannot follow, instead of the
  // range's statements.
  void record_lines(std::vector<PythonLines::Line>& lines, std::vector<std::size_t>& unreadable) {
    lines_ = &lines;
    unreadable_ = &unreadable;
  }

  RegionScan run() {
    bool line_start = true;
    for (pos_ = start_; pos_ < end_; ++pos_) {
      if (line_start) {
        if (mode_ == Mode::Code && closers_.empty() && !continued_) {
          line_start_step();
        } else {
          continued_ = false;
        }
      }
      handle_byte();
      line_start = pos_ < end_ && text_[pos_] == '\n';
      if (line_start) ++row_;
    }
    RegionScan scan;
    scan.suspect = !closers_.empty() || bad_ || mode_ != Mode::Code;
    scan.regions = regions_from_starts(starts_, end_, row_);
    return scan;
  }

 private:
  void set_bad() {
    bad_ = true;
    if (unreadable_ != nullptr) unreadable_->push_back(pos_);
  }

  void significant(char byte) {
    seen_ = true;
    last_byte_ = byte;
  }

  // Whether the quote at the current position opens a format string (an f- or t-string): the word
  // right before it, if any, is made of prefix letters only and holds "f", "F", "t" or "T".
  bool opens_format_string() const {
    bool format = false;
    std::size_t i = pos_;
    for (; i > 0 && is_prefix_letter(text_[i - 1]); --i) {
      format = format || std::string_view("fFtT").find(text_[i - 1]) != std::string_view::npos;
    }
    return format && !(i > 0 && is_region_word_byte(static_cast<unsigned char>(text_[i - 1])));
  }

  // A "{" of a format string's text at the current position opens a replacement field, read as
  // code until its "}"; `resume` is what is read after it.
  void open_field(Mode resume) {
    fields_.push_back(Field{quote_, string_mode_, closers_.size(), resume});
    closers_.push_back('}');
    mode_ = Mode::Code;
  }

  // The "}" at the current position ends the innermost replacement field.
  void close_field() {
    const Field field = fields_.back();
    fields_.pop_back();
    closers_.pop_back();
    quote_ = field.quote;
    string_mode_ = field.string_mode;
    format_ = true;
    mode_ = field.resume;
  }

  // In code at the level of the innermost replacement field (no bracket of the field's code open).
  bool at_field_level() const { return !fields_.empty() && closers_.size() == fields_.back().depth + 1; }

  bool triple_quote_at(std::size_t i) const {
    return i + 3 <= text_.size() && text_[i] == quote_ && text_[i + 1] == quote_ && text_[i + 2] == quote_;
  }

  void check_indentation(std::size_t indent) {
    const std::size_t top = indent_stack_.empty() ? 0 : indent_stack_.back();
    if (seen_ && last_byte_ == ':') {
      if (indent <= top) bad_ = true;
      indent_stack_.push_back(indent);
      return;
    }
    if (indent > top) {
      bad_ = true;
      return;
    }
    while (!indent_stack_.empty() && indent_stack_.back() > indent) indent_stack_.pop_back();
    if (indent_stack_.empty() || indent_stack_.back() != indent) bad_ = true;
  }

  void settle_kind(std::string_view rest) {
    awaiting_block_ = opens_block(rest);
    kind_known_ = true;
    after_decorator_ = false;
  }

  // The first byte of a line after the white space that the grammar skips at the text's start
  // (a byte-order mark, say), where it measures no indentation.
  std::size_t after_leading_gaps(std::size_t at) const {
    while (at < end_ && text_[at] != '\n') {
      const std::size_t gap = gap_character_at(text_, at);
      if (gap == 0) break;
      at += gap;
    }
    return at;
  }

  void line_start_step() {
    // The line's indentation as the grammar measures it: a space counts one, a tab eight, and a
    // form feed or a carriage return starts the count again.
    std::size_t first = pos_ == 0 ? after_leading_gaps(0) : pos_;
    std::size_t indent = 0;
    for (; first < end_; ++first) {
      const char byte = text_[first];
      if (byte == ' ') {
        ++indent;
      } else if (byte == '\t') {
        indent += 8;
      } else if (byte == '\f' || byte == '\r') {
        indent = 0;
      } else {
        break;
      }
    }
    if (first >= end_ || text_[first] == '\n' || text_[first] == '#') return;
    // Other white space (a vertical tab, a Unicode space) ends the grammar's measure but is then
    // skipped before the line's first token: what that makes of the line is not followed here.
    if (gap_character_at(text_, first) > 0) {
      set_bad();
      return;
    }
    const std::string_view rest = text_.substr(first, end_ - first);
    const bool continues = starts_with_word(rest, "else") || starts_with_word(rest, "elif") ||
                           starts_with_word(rest, "except") || starts_with_word(rest, "finally");
    if (lines_ != nullptr) {
      lines_->push_back(PythonLines::Line{pos_, row_, indent, rest.front() == '@', continues, opens_block(rest)});
      return;
    }
    if (base_ == 0) check_indentation(indent);
    if (awaiting_block_ && indent > base_ && !starts_.back().block_indent) starts_.back().block_indent = indent;
    if (indent != base_) return;
    if (!continues && pos_ > start_ && !after_decorator_) {
      starts_.push_back(StatementStart{pos_, row_, std::nullopt});
      if (rest.front() == '@') {
        after_decorator_ = true;
        awaiting_block_ = false;
        kind_known_ = false;
        return;
      }
      settle_kind(rest);
      return;
    }
    after_decorator_ = rest.front() == '@';
    if (after_decorator_ || kind_known_) return;
    settle_kind(rest);
  }

  void handle_code() {
    const char byte = text_[pos_];
    if (at_field_level() && (byte == '}' || byte == ':')) {
      if (byte == '}') {
        close_field();
      } else {
        mode_ = Mode::FormatSuffix;
      }
      return;
    }
    switch (byte) {
      case '(':
      case '[':
      case '{':
        closers_.push_back(byte == '(' ? ')' : byte == '[' ? ']' : '}');
        significant(byte);
        return;
      case ')':
      case ']':
      case '}':
        // one without its opening bracket, or of another kind, is an error whose recovery a
        // count of brackets cannot follow
        if (closers_.empty() || closers_.back() != byte) set_bad();
        if (!closers_.empty()) closers_.pop_back();
        significant(byte);
        return;
      case '"':
      case '\'':
        format_ = opens_format_string();
        quote_ = byte;
        if (triple_quote_at(pos_)) {
          mode_ = Mode::LongString;
          pos_ += 2;
        } else {
          mode_ = Mode::String;
        }
        string_mode_ = mode_;
        return;
      case '#': {
        const void* newline = std::memchr(text_.data() + pos_, '\n', end_ - pos_);
        pos_ = newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - text_.data()) - 1 : end_ - 1;
        return;
      }
      case '\\':
        if ((pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ||
            (pos_ + 2 < text_.size() && text_[pos_ + 1] == '\r' && text_[pos_ + 2] == '\n')) {
          continued_ = true;
        } else {
          significant(byte);
        }
        return;
      case '\t':
      case '\n':
      case '\v':
      case '\f':
      case '\r':
      case ' ': return;
      default:
        if (static_cast<unsigned char>(byte) >= 0x80) {
          if (const std::size_t gap = gap_character_at(text_, pos_); gap > 0) {
            pos_ += gap - 1;
            return;
          }
        }
        significant(byte);
        return;
    }
  }

  // A byte of a format suffix: text up to a replacement field within it or the "}" that
  // ends the field it belongs to; the grammar skips a line feed there as white space.
  void handle_format_suffix() {
    const char byte = text_[pos_];
    if (byte == '{') {
      open_field(Mode::FormatSuffix);
    } else if (byte == '}') {
      close_field();
    }
  }

  // A "{" or "}" of a format string's text: doubled it stands for itself, a "{" alone opens a
  // replacement field, and a "}" alone is an error.
  void handle_format_brace(char byte) {
    if (pos_ + 1 < text_.size() && text_[pos_ + 1] == byte) {
      ++pos_;
    } else if (byte == '{') {
      open_field(mode_);
    } else {
      set_bad();
    }
  }

  void handle_byte() {
    if (mode_ == Mode::Code) {
      handle_code();
      return;
    }
    if (mode_ == Mode::FormatSuffix) {
      handle_format_suffix();
      return;
    }
    const char byte = text_[pos_];
    if (format_ && (byte == '{' || byte == '}')) {
      handle_format_brace(byte);
    } else if (byte == '\\') {
      // a backslash takes the byte after it, but a format string's "{" or "}" keeps its meaning
      if (!(format_ && pos_ + 1 < text_.size() && (text_[pos_ + 1] == '{' || text_[pos_ + 1] == '}'))) ++pos_;
    } else if (mode_ == Mode::String && (byte == quote_ || byte == '\n')) {
      if (byte == '\n')
        set_bad();
      else
        significant(byte);
      mode_ = Mode::Code;
    } else if (mode_ == Mode::LongString && triple_quote_at(pos_)) {
      pos_ += 2;
      significant(byte);
      mode_ = Mode::Code;
    }
  }

  std::string_view text_;
  std::size_t start_;
  std::size_t end_;
  std::size_t row_;
  std::size_t base_;
  std::size_t pos_ = 0;

  Mode mode_ = Mode::Code;
  char quote_ = '"';
  Mode string_mode_ = Mode::String;  // the current string's mode, String or LongString
  bool format_ = false;              // the current string is a format string
  // The open replacement fields of format strings, innermost last: the string each belongs to,
  // the number of brackets open outside its "{", and what is read after its "}".
  struct Field {
    char quote;
    Mode string_mode;
    std::size_t depth;
    Mode resume;
  };
  std::vector<Field> fields_;
  std::string closers_;  // the closing bracket that each open bracket waits for, innermost last
  bool bad_ = false;
  bool continued_ = false;
  bool seen_ = false;
  char last_byte_ = 0;
  bool after_decorator_ = false;
  bool kind_known_ = false;
  bool awaiting_block_ = false;
  std::vector<std::size_t> indent_stack_{0};
  std::vector<StatementStart> starts_;
  std::vector<PythonLines::Line>* lines_ = nullptr;  // when recording
  std::vector<std::size_t>* unreadable_ = nullptr;   // when recording
};

}  // namespace

RegionScan python_regions(std::string_view text, std::size_t range_start, std::size_t range_end, std::size_t start_row,
                          std::size_t base_indent) {
  range_end = std::min(range_end, text.size());
  if (range_start >= range_end) return empty_range_scan(range_start, range_end, start_row);
  return PythonScanner(text, range_start, range_end, start_row, base_indent).run();
}

PythonLines::PythonLines(std::string_view text, std::size_t range_start, std::size_t range_end, std::size_t start_row) {
  range_end = std::min(range_end, text.size());
  if (range_start < range_end) {
    PythonScanner scanner(text, range_start, range_end, start_row, 0);
    scanner.record_lines(lines_, unreadable_);
    scanner.run();
  }
  by_indent_.resize(lines_.size());
  for (std::size_t i = 0; i < lines_.size(); ++i) by_indent_[i] = i;
  std::stable_sort(by_indent_.begin(), by_indent_.end(),
                   [&](std::size_t a, std::size_t b) { return lines_[a].indent < lines_[b].indent; });
}

RegionScan PythonLines::statements(const ParseRegion& region, std::size_t base) const {
  RegionScan scan;
  const auto unreadable = std::lower_bound(unreadable_.begin(), unreadable_.end(), region.start);
  scan.suspect = unreadable != unreadable_.end() && *unreadable < region.end;
  std::vector<StatementStart> starts{StatementStart{region.start, region.start_row, std::nullopt}};
  // the lines of the region at the base indentation, in text order
  const auto key = [&](std::size_t index) { return std::pair{lines_[index].indent, lines_[index].position}; };
  const auto first = std::lower_bound(by_indent_.begin(), by_indent_.end(), std::pair{base, region.start},
                                      [&](std::size_t index, const auto& wanted) { return key(index) < wanted; });
  const auto past = std::lower_bound(first, by_indent_.end(), std::pair{base, region.end},
                                     [&](std::size_t index, const auto& wanted) { return key(index) < wanted; });
  bool after_decorator = false;
  bool kind_known = false;
  bool awaiting_block = false;
  const auto settle_kind = [&](const Line& line) {
    awaiting_block = line.opens_block;
    kind_known = true;
    after_decorator = false;
  };
  for (auto it = first; it != past; ++it) {
    const Line& line = lines_[*it];
    if (!line.continues && line.position > region.start && !after_decorator) {
      starts.push_back(StatementStart{line.position, line.row, std::nullopt});
      if (line.decorator) {
        after_decorator = true;
        awaiting_block = false;
        kind_known = false;
      } else {
        settle_kind(line);
      }
    } else {
      after_decorator = line.decorator;
      if (!after_decorator && !kind_known) settle_kind(line);
    }
    const std::size_t next = *it + 1;
    if (awaiting_block && !starts.back().block_indent && next < lines_.size() && lines_[next].position < region.end &&
        lines_[next].indent > base) {
      starts.back().block_indent = lines_[next].indent;
    }
  }
  scan.regions = regions_from_starts(starts, region.end, region.end_row);
  return scan;
}

}  // namespace zarvek_norvel

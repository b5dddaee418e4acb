// The JavaScript-family statement scanner.
#include "zarvek-norvel/js_regions.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zarvek-norvel/token_gaps.hpp"

namespace zarvek_norvel {

namespace {

using Body = std::optional<std::pair<std::size_t, std::size_t>>;

// A hash-bang line ends only at a line feed; a line comment also at a carriage return and at the
// line and paragraph separators U+2028 and U+2029, where the grammars end it.
enum class Mode { Code, String, Template, HashBang, LineComment, BlockComment, RegularExpression };

bool is_white(unsigned char byte) { return is_ascii_gap(byte); }

bool one_of(std::string_view set, char byte) { return set.find(byte) != std::string_view::npos; }

template <std::size_t N>
bool word_in(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

constexpr std::array<std::string_view, 16> kStatementWords = {"@",        "let",      "var",       "type",
                                                              "enum",     "const",    "class",     "async",
                                                              "import",   "export",   "module",    "declare",
                                                              "function", "abstract", "interface", "namespace"};
constexpr std::array<std::string_view, 14> kRegexAfterWords = {"do",     "in",     "of",     "new",       "case",
                                                               "else",   "void",   "throw",  "yield",     "await",
                                                               "return", "typeof", "delete", "instanceof"};
constexpr std::array<std::string_view, 11> kNestedContinuationWords = {"in",      "as",        "of",        "else",
                                                                       "from",    "catch",     "while",     "extends",
                                                                       "finally", "satisfies", "instanceof"};
constexpr std::array<std::string_view, 2> kSwitchLabels = {"case", "default"};
constexpr std::array<std::string_view, 5> kDeclarationPrefixes = {"export", "default", "declare", "async", "abstract"};

// Whether the text after `function` or `class` names it. A declaration has a name; `export
// default` takes one without, which the grammars read as an expression that a call or an
// operator on the next line goes on with.
bool names_declaration(std::string_view after_keyword, bool is_class) {
  std::size_t i = 0;
  while (i < after_keyword.size() && (after_keyword[i] == ' ' || after_keyword[i] == '\t' || after_keyword[i] == '*')) {
    ++i;
  }
  const std::optional<std::string_view> name = leading_word(after_keyword.substr(i));
  return i > 0 && name && *name != "@" && !(is_class && (*name == "extends" || *name == "implements"));
}

class JsScanner {
 public:
  JsScanner(std::string_view text, std::size_t start, std::size_t end, std::size_t start_row, bool nested)
      : text_(text), start_(start), end_(end), row_(start_row), nested_(nested) {
    starts_.push_back(StatementStart{start, start_row, std::nullopt});
    if (start == 0 && text.starts_with("#!")) mode_ = Mode::HashBang;
  }

  // Makes the pass record the range's blocks, their statement starts (in the order met, with
  // the index of their block) and the innermost block open at each of `hits`, instead of the
  // range's own statements.
  void record_blocks(std::vector<JsBlocks::Block>& blocks, std::vector<std::pair<std::size_t, StatementStart>>& starts,
                     std::span<const std::size_t> hits, std::vector<std::size_t>& innermost_at_hit) {
    recording_ = Recording{&blocks, &starts, hits, &innermost_at_hit};
  }

  RegionScan run() {
    bool line_start = true;
    for (pos_ = start_; pos_ < end_; ++pos_) {
      if (recording_) {
        record_hits();
        if (line_start && mode_ == Mode::Code) record_line_start();
      } else if (line_start && mode_ == Mode::Code && closers_.empty() && template_stack_.empty()) {
        if (nested_) {
          nested_line_start();
        } else {
          top_level_line_start();
        }
      }
      handle_byte();
      line_start = pos_ < end_ && text_[pos_] == '\n';
      if (line_start) ++row_;
    }
    RegionScan scan;
    scan.suspect = unmatched_ || !closers_.empty() || !template_stack_.empty() || mode_ == Mode::Template ||
                   mode_ == Mode::BlockComment || html_comment_;
    scan.regions = regions_from_starts(starts_, end_, row_);
    if (!nested_) {
      bodies_.push_back(finished_body());
      for (std::size_t i = 0; i < scan.regions.size(); ++i) scan.regions[i].body = bodies_[i];
    }
    return scan;
  }

 private:
  unsigned char at(std::size_t i) const { return static_cast<unsigned char>(text_[i]); }
  // The byte after the current one; the text may continue past the range.
  std::optional<char> next() const {
    if (pos_ + 1 >= text_.size()) return std::nullopt;
    return text_[pos_ + 1];
  }

  void count() {
    seen_ = true;
    last_ = pos_;
  }

  bool block_done() const {
    if (!block_closed_ || !seen_) return false;
    if (last_ == block_close_) return true;
    if (text_[last_] != ';' || last_ < block_close_) return false;
    for (std::size_t i = block_close_ + 1; i < last_; ++i) {
      if (!is_white(at(i))) return false;
    }
    return true;
  }

  Body finished_body() const {
    if (block_done()) return std::pair{block_open_, block_close_};
    return std::nullopt;
  }

  // What the text before the current position proves: that a statement ended there. Nothing but
  // white space and comments since the range's start, a ";", or a "}" (at the level of the
  // range's statements, so it closed a "{" of that level, matched by kind).
  bool statement_ended() const { return !seen_ || text_[last_] == ';' || text_[last_] == '}'; }

  void top_level_line_start() {
    const std::string_view rest = text_.substr(pos_, end_ - pos_);
    const std::optional<std::string_view> word = leading_word(rest);
    const bool column0 = !is_white(at(pos_)) && !rest.starts_with("//") && !rest.starts_with("/*");
    const bool done = block_done();
    const bool opens = (statement_ended() && word && word_in(*word, kStatementWords)) ||
                       (declaration_ && done && column0);
    if (opens && pos_ > start_ && !after_decorator_) {
      bodies_.push_back(done ? Body{std::pair{block_open_, block_close_}} : Body{});
      starts_.push_back(StatementStart{pos_, row_, std::nullopt});
      block_closed_ = false;
      kind_known_ = false;
    }
    if (!column0) return;
    if (word && *word == "@") {
      after_decorator_ = true;
      return;
    }
    after_decorator_ = false;
    if (kind_known_) return;
    std::string_view tail = rest;
    for (auto w = leading_word(tail); w && word_in(*w, kDeclarationPrefixes); w = leading_word(tail)) {
      tail.remove_prefix(w->size());
      while (!tail.empty() && (tail.front() == ' ' || tail.front() == '\t')) tail.remove_prefix(1);
    }
    const auto kind_word = leading_word(tail);
    declaration_ = kind_word && (*kind_word == "function" || *kind_word == "class") &&
                   names_declaration(tail.substr(kind_word->size()), *kind_word == "class");
    kind_known_ = true;
  }

  void nested_line_start() {
    if (nested_statement_starts(start_, seen_, in_switch_)) {
      starts_.push_back(StatementStart{pos_, row_, std::nullopt});
    }
  }

  // Whether the line at the current position starts a statement of a nested scan over the lines
  // from `lines_start`, where `seen` says whether a byte counted since then; a switch label met
  // sets `in_switch`.
  bool nested_statement_starts(std::size_t lines_start, bool seen, bool& in_switch) const {
    std::size_t first = pos_;
    while (first < end_ && (text_[first] == ' ' || text_[first] == '\t')) ++first;
    std::optional<std::string_view> word;
    if (first < end_ && text_[first] == '#') {
      word = "#";
    } else {
      word = leading_word(text_.substr(first, end_ - first));
    }
    const bool label = word && word_in(*word, kSwitchLabels);
    in_switch = in_switch || label;
    if (pos_ <= lines_start) return false;
    const bool after_statement = seen && (text_[last_] == ';' || text_[last_] == '}');
    // In a switch body the statements after a label belong to it, so that a statement kept
    // without its label would fall under the label before: there a region runs from one label
    // to the next. A member named "case" or "default" of a class or a type only makes the
    // regions after it wider.
    return in_switch ? label && (after_statement || (seen && text_[last_] == ':'))
                     : after_statement && word && !word_in(*word, kNestedContinuationWords);
  }

  // The innermost block open at the current position, or none.
  std::size_t innermost_block() const { return brackets_.empty() ? JsBlocks::kNone : brackets_.back().block; }

  void record_hits() {
    while (next_hit_ < recording_->hits.size() && recording_->hits[next_hit_] <= pos_) {
      recording_->innermost_at_hit->push_back(innermost_block());
      ++next_hit_;
    }
  }

  // A line start at the level of a block's statements (no bracket open inside the block) is a
  // line start of the nested scan of that block's lines.
  void record_line_start() {
    if (brackets_.empty() || !brackets_.back().is_block) return;
    const std::size_t index = brackets_.back().block;
    JsBlocks::Block& block = (*recording_->blocks)[index];
    if (block.first_line == JsBlocks::kNone || pos_ < block.first_line) return;
    const bool seen = seen_ && last_ >= block.first_line;
    bool in_switch = in_switch_blocks_[index];
    if (nested_statement_starts(block.first_line, seen, in_switch)) {
      recording_->starts->emplace_back(index, StatementStart{pos_, row_, std::nullopt});
    }
    in_switch_blocks_[index] = in_switch;
  }

  void record_open(bool is_block) {
    if (!recording_) return;
    std::size_t block = innermost_block();
    if (is_block) {
      std::vector<JsBlocks::Block>& blocks = *recording_->blocks;
      JsBlocks::Block opened;
      opened.open = pos_;
      opened.parent = block;
      std::size_t after = pos_ + 1;
      while (after < end_ && (text_[after] == ' ' || text_[after] == '\t' || text_[after] == '\r')) ++after;
      if (after < end_ && text_[after] == '\n') {
        opened.first_line = after + 1;
        opened.first_row = row_ + 1;
      }
      block = blocks.size();
      blocks.push_back(opened);
      in_switch_blocks_.push_back(false);
    }
    brackets_.push_back(Bracket{block, is_block});
  }

  void record_close(char byte) {
    if (!recording_ || brackets_.empty()) return;
    const Bracket closed = brackets_.back();
    brackets_.pop_back();
    if (!closed.is_block || byte != '}') return;
    JsBlocks::Block& block = (*recording_->blocks)[closed.block];
    block.close = pos_;
    std::size_t line = pos_;
    while (line > block.open && (text_[line - 1] == ' ' || text_[line - 1] == '\t')) --line;
    if (block.first_line != JsBlocks::kNone && line > block.first_line && text_[line - 1] == '\n') {
      block.last_line = line;
      block.last_row = row_;
    }
  }

  // The "/" at the current position opens a regular expression rather than dividing.
  bool slash_opens_regex() const {
    if (!seen_) return true;
    if (one_of("(,=:[!&|?{};+-*%<>~^", text_[last_])) return true;
    std::size_t word_start = last_ + 1;
    while (word_start > 0 && is_region_word_byte(at(word_start - 1))) --word_start;
    if (word_start == last_ + 1) return false;
    return word_in(text_.substr(word_start, last_ + 1 - word_start), kRegexAfterWords);
  }

  void open_bracket(char closer) {
    closers_.push_back(closer);
    count();
  }

  // A closing bracket without an opening one, or of another kind than the one it closes, is an
  // error that the grammar recovers from in ways a count of brackets cannot follow: the scan is
  // suspect.
  void close_bracket(char byte) {
    if (closers_.empty()) {
      unmatched_ = true;
      count();
      return;
    }
    if (closers_.back() != byte) unmatched_ = true;
    record_close(byte);
    closers_.pop_back();
    if (byte == '}' && !template_stack_.empty() && closers_.size() == template_stack_.back()) {
      template_stack_.pop_back();
      mode_ = Mode::Template;
    } else if (byte == '}' && closers_.empty()) {
      block_closed_ = true;
      block_open_ = top_open_;
      block_close_ = pos_;
    }
    count();
  }

  void handle_code() {
    const char byte = text_[pos_];
    switch (byte) {
      case '\t':
      case '\n':
      case '\v':
      case '\f':
      case '\r':
      case ' ': return;
      case '<':
      case '-':
        // "<!--" and "-->" open a comment to the end of the line where the grammars' scanner
        // expects one, and are operators elsewhere: which, only the parser knows
        if (text_.substr(pos_).starts_with(byte == '<' ? "<!--" : "-->")) html_comment_ = true;
        count();
        return;
      case '"':
      case '\'':
        mode_ = Mode::String;
        quote_ = byte;
        return;
      case '`': mode_ = Mode::Template; return;
      case '/':
        if (next() == '*') {
          mode_ = Mode::BlockComment;
          ++pos_;
        } else if (next() == '/') {
          mode_ = Mode::LineComment;
        } else if (slash_opens_regex()) {
          mode_ = Mode::RegularExpression;
          in_class_ = false;
        } else {
          count();
        }
        return;
      case '(':
        record_open(false);
        open_bracket(')');
        return;
      case '[':
        record_open(false);
        open_bracket(']');
        return;
      case '{':
        if (closers_.empty()) top_open_ = pos_;
        record_open(true);
        open_bracket('}');
        return;
      case ')':
      case ']':
      case '}': close_bracket(byte); return;
      default:
        if (static_cast<unsigned char>(byte) >= 0x80) {
          if (const std::size_t gap = gap_character_at(text_, pos_); gap > 0) {
            pos_ += gap - 1;
            return;
          }
        }
        count();
        return;
    }
  }

  // The line or paragraph separator U+2028 or U+2029 starts at the current position.
  bool at_line_separator() const {
    return text_.substr(pos_).starts_with("\xE2\x80\xA8") || text_.substr(pos_).starts_with("\xE2\x80\xA9");
  }

  void handle_byte() {
    const char byte = text_[pos_];
    switch (mode_) {
      case Mode::Code: handle_code(); return;
      case Mode::String:
        if (byte == '\\') {
          ++pos_;
          // a backslash before a carriage return and a line feed continues the string
          if (pos_ + 1 < text_.size() && text_[pos_] == '\r' && text_[pos_ + 1] == '\n') ++pos_;
        } else if (byte == quote_ || byte == '\n') {
          mode_ = Mode::Code;
          count();
        }
        return;
      case Mode::Template:
        if (byte == '$' && next() == '{') {
          record_open(false);
          template_stack_.push_back(closers_.size());
          mode_ = Mode::Code;
          ++pos_;
          open_bracket('}');
        } else if (byte == '\\') {
          ++pos_;
        } else if (byte == '`') {
          mode_ = Mode::Code;
          count();
        }
        return;
      case Mode::HashBang:
        if (byte == '\n') mode_ = Mode::Code;
        return;
      case Mode::LineComment:
        if (byte == '\n' || byte == '\r') {
          mode_ = Mode::Code;
        } else if (at_line_separator()) {
          mode_ = Mode::Code;
          pos_ += 2;
        }
        return;
      case Mode::BlockComment:
        if (byte == '*' && next() == '/') {
          mode_ = Mode::Code;
          ++pos_;
        }
        return;
      case Mode::RegularExpression:
        if (byte == '\\') {
          // an escape takes any character but a line feed, which ends the expression
          if (next() != '\n') ++pos_;
        } else if (byte == '\n') {
          mode_ = Mode::Code;
        } else if (in_class_) {
          if (byte == ']') in_class_ = false;
        } else if (byte == '[') {
          in_class_ = true;
        } else if (byte == '/') {
          mode_ = Mode::Code;
          count();
        }
        return;
    }
  }

  std::string_view text_;
  std::size_t start_;
  std::size_t end_;
  std::size_t row_;
  bool nested_;
  std::size_t pos_ = 0;

  Mode mode_ = Mode::Code;
  char quote_ = '"';
  bool in_class_ = false;
  std::string closers_;  // the closing bracket that each open bracket of code waits for, innermost last
  std::vector<std::size_t> template_stack_;
  bool seen_ = false;
  std::size_t last_ = 0;
  bool unmatched_ = false;
  std::size_t top_open_ = 0;
  bool block_closed_ = false;
  std::size_t block_open_ = 0;
  std::size_t block_close_ = 0;
  bool declaration_ = false;
  bool kind_known_ = false;
  bool after_decorator_ = false;
  bool in_switch_ = false;     // nested scans: a line beginning with a switch label was met
  bool html_comment_ = false;  // "<!--" or "-->" met in code
  std::vector<StatementStart> starts_;
  std::vector<Body> bodies_;

  // Recording the blocks of the range (`record_blocks`).
  struct Recording {
    std::vector<JsBlocks::Block>* blocks;
    std::vector<std::pair<std::size_t, StatementStart>>* starts;
    std::span<const std::size_t> hits;
    std::vector<std::size_t>* innermost_at_hit;
  };
  struct Bracket {
    std::size_t block;  // this "{" when `is_block`, else the innermost block around the bracket
    bool is_block;
  };
  std::optional<Recording> recording_;
  std::vector<Bracket> brackets_;       // when recording: the open brackets of code and substitutions
  std::vector<bool> in_switch_blocks_;  // when recording: per block, a switch label was met in its lines
  std::size_t next_hit_ = 0;
};

}  // namespace

RegionScan js_regions(std::string_view text, std::size_t range_start, std::size_t range_end, std::size_t start_row,
                      bool nested) {
  range_end = std::min(range_end, text.size());
  if (range_start >= range_end) return empty_range_scan(range_start, range_end, start_row);
  return JsScanner(text, range_start, range_end, start_row, nested).run();
}

JsBlocks::JsBlocks(std::string_view text, std::size_t range_start, std::size_t range_end, std::size_t start_row,
                   std::span<const std::size_t> hits) {
  range_end = std::min(range_end, text.size());
  const std::span<const std::size_t> within = hits_within(hits, range_start, range_end);
  hits_.assign(within.begin(), within.end());
  std::vector<std::pair<std::size_t, StatementStart>> starts;
  if (range_start < range_end) {
    JsScanner scanner(text, range_start, range_end, start_row, true);
    scanner.record_blocks(blocks_, starts, hits_, innermost_at_hit_);
    scanner.run();
  }
  innermost_at_hit_.resize(hits_.size(), kNone);
  // the starts grouped block by block, each block's in text order
  starts_begin_.assign(blocks_.size() + 1, 0);
  for (const auto& [block, start] : starts) ++starts_begin_[block + 1];
  for (std::size_t i = 1; i < starts_begin_.size(); ++i) starts_begin_[i] += starts_begin_[i - 1];
  starts_.resize(starts.size());
  std::vector<std::size_t> filled(starts_begin_.begin(), starts_begin_.end() - 1);
  for (const auto& [block, start] : starts) starts_[filled[block]++] = start;
}

std::optional<std::size_t> JsBlocks::block_opening_at(std::size_t open) const {
  const auto found = std::lower_bound(blocks_.begin(), blocks_.end(), open,
                                      [](const Block& block, std::size_t offset) { return block.open < offset; });
  if (found == blocks_.end() || found->open != open) return std::nullopt;
  return static_cast<std::size_t>(found - blocks_.begin());
}

std::optional<std::size_t> JsBlocks::enclosing_block(std::size_t start, std::size_t end, std::size_t first,
                                                     std::size_t last, std::size_t& steps_left) const {
  const auto hit = std::lower_bound(hits_.begin(), hits_.end(), first);
  if (hit == hits_.end() || *hit != first || first > last) return std::nullopt;
  std::optional<std::size_t> outermost;
  // the blocks around the hit, innermost first; those that hold every offset and lie within
  // the range are nested in each other, so the last one found is the outermost
  for (std::size_t index = innermost_at_hit_[static_cast<std::size_t>(hit - hits_.begin())]; index != kNone;
       index = blocks_[index].parent) {
    if (steps_left == 0) return std::nullopt;
    --steps_left;
    const Block& block = blocks_[index];
    if (block.open < start) break;
    if (block.close == kNone || block.close >= end || block.close <= last) continue;
    if (block.first_line == kNone || block.last_line == kNone || first < block.first_line || last >= block.last_line) {
      continue;
    }
    outermost = index;
  }
  return outermost;
}

std::optional<std::vector<ParseRegion>> JsBlocks::statements(std::size_t index) const {
  const Block& block = blocks_[index];
  if (block.first_line == kNone || block.last_line == kNone) return std::nullopt;
  std::vector<StatementStart> starts{StatementStart{block.first_line, block.first_row, std::nullopt}};
  for (std::size_t i = starts_begin_[index]; i < starts_begin_[index + 1]; ++i) {
    if (starts_[i].position < block.last_line) starts.push_back(starts_[i]);
  }
  return regions_from_starts(starts, block.last_line, block.last_row);
}

}  // namespace zarvek_norvel

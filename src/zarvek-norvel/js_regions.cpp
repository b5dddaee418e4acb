// The JavaScript-family statement scanner.
#include "zarvek-norvel/js_regions.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zarvek-norvel/expression_words.hpp"
#include "zarvek-norvel/token_gaps.hpp"

namespace zarvek_norvel {

namespace {

using Body = std::optional<std::pair<std::size_t, std::size_t>>;

// A hash-bang line ends only at a line feed; a line comment also at a carriage return and at the
// line and paragraph separators U+2028 and U+2029, where the grammars end it. The JSX modes: within
// an element's opening tag, in one of its attribute strings (no escapes, line feeds allowed), in
// its children (text up to a "<" or a "{"), in a closing tag, in type arguments of a tag.
enum class Mode {
  Code,
  String,
  Template,
  HashBang,
  LineComment,
  BlockComment,
  RegularExpression,
  JsxTag,
  JsxAttributeString,
  JsxChildren,
  JsxClosingTag,
  JsxTypeArguments
};

bool is_white(unsigned char byte) { return is_ascii_gap(byte); }

bool one_of(std::string_view set, char byte) { return set.find(byte) != std::string_view::npos; }

constexpr std::array<std::string_view, 16> kStatementWords = {"@",        "let",      "var",       "type",
                                                              "enum",     "const",    "class",     "async",
                                                              "import",   "export",   "module",    "declare",
                                                              "function", "abstract", "interface", "namespace"};
constexpr std::array<std::string_view, 11> kNestedContinuationWords = {"in",      "as",        "of",        "else",
                                                                       "from",    "catch",     "while",     "extends",
                                                                       "finally", "satisfies", "instanceof"};
// The words with which a line may go on with the expression before it, at the top level.
constexpr std::array<std::string_view, 4> kJoiningWords = {"in", "as", "satisfies", "instanceof"};
constexpr std::array<std::string_view, 2> kSwitchLabels = {"case", "default"};
constexpr std::array<std::string_view, 5> kDeclarationPrefixes = {"export", "default", "declare", "async", "abstract"};

// The first word of a line's rest, as `leading_word` reads it but ended at the first white space
// of the grammars (a no-break space, a line separator): none when the rest starts with such.
// Other characters from 0x80 up go on in the word, as they go on in a name.
std::optional<std::string_view> line_word(std::string_view rest) {
  const std::optional<std::string_view> word = leading_word(rest);
  if (!word) return word;
  for (std::size_t i = 0; i < word->size(); ++i) {
    if (static_cast<unsigned char>((*word)[i]) >= 0x80 && javascript_gap_at(*word, i) > 0) {
      if (i == 0) return std::nullopt;
      return word->substr(0, i);
    }
  }
  return word;
}

// A byte of a JSX element or attribute name: a word byte, "-", "." or ":".
bool is_jsx_name_byte(unsigned char byte) {
  return is_region_word_byte(byte) || one_of("-.:", static_cast<char>(byte));
}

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
  JsScanner(std::string_view text, std::size_t start, std::size_t end, std::size_t start_row, bool nested,
            JsDialect dialect)
      : text_(text),
        regular_expression_ends_(text),
        start_(start),
        end_(end),
        row_(start_row),
        nested_(nested),
        jsx_(dialect != JsDialect::TypeScript),
        dialect_(dialect) {
    starts_.push_back(StatementStart{start, start_row, std::nullopt});
    widest_.emplace_back();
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
      } else if (line_start && mode_ == Mode::Code && closers_.empty() && nesting_.empty()) {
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
    scan.suspect = unmatched_ || !closers_.empty() || !nesting_.empty() || mode_ == Mode::Template ||
                   mode_ == Mode::BlockComment || html_comment_ || unfollowed_jsx_ || undecided_;
    scan.regions = regions_from_starts(starts_, end_, row_);
    if (!nested_) {
      bodies_.push_back(finished_body());
      for (std::size_t i = 0; i < scan.regions.size(); ++i) scan.regions[i].body = bodies_[i];
    }
    if (!recording_) scan.widest_blocks = std::move(widest_);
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
    if (!seen_ || last_ + 1 != pos_ || !goes_on_with(at(last_), at(pos_))) {
      // a token that begins here: keep what came before it
      const std::optional<std::size_t> previous = seen_ ? std::optional<std::size_t>(last_) : std::nullopt;
      if (is_region_word_byte(at(pos_))) before_word_ = previous;
      before_token_ = previous;
      gap_before_token_ = gap_;
    }
    seen_ = true;
    last_ = pos_;
    gap_ = GapBefore{};
  }

  // Moves the position over the bytes after it, within the range, for which `inert` holds: bytes
  // that the current mode passes over without a change. No line feed is passed over, nor left
  // from, so that the pass counts every row and meets every line start.
  template <typename Inert>
  void skip_inert(Inert inert) {
    if (text_[pos_] == '\n') return;
    while (pos_ + 1 < end_ && text_[pos_ + 1] != '\n' && inert(at(pos_ + 1))) ++pos_;
  }

  // The last significant byte is the "}" at `close`, or a ";" with only white space between.
  bool ends_with_block_at(std::size_t close) const {
    if (!seen_) return false;
    if (last_ == close) return true;
    if (text_[last_] != ';' || last_ < close) return false;
    for (std::size_t i = close + 1; i < last_; ++i) {
      if (!is_white(at(i))) return false;
    }
    return true;
  }

  bool block_done() const { return block_closed_ && ends_with_block_at(block_close_); }

  // The current statement is a named function or class declaration that its own body ends.
  bool declaration_done() const {
    return declaration_ && declaration_close_ && ends_with_block_at(*declaration_close_);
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
    const std::optional<std::string_view> word = line_word(rest);
    const bool column0 = javascript_gap_at(text_, pos_) == 0 && !rest.starts_with("//") && !rest.starts_with("/*");
    const bool ended = statement_ended();
    // after a declaration's "}" the line must not go on with the declaration read as an expression
    const bool after_declaration = declaration_done() && column0 &&
                                   (text_[last_] == ';' || (word && !word_in(*word, kJoiningWords)));
    const bool opens = (ended && word && word_in(*word, kStatementWords)) || after_declaration;
    if (opens && pos_ > start_ && !after_decorator_) {
      bodies_.push_back(finished_body());
      starts_.push_back(StatementStart{pos_, row_, std::nullopt});
      widest_.emplace_back();
      block_closed_ = false;
      kind_known_ = false;
    }
    if (!column0) return;
    // A statement that begins after a proved end, or after decorators that began after one: only
    // then can a function or class there be a declaration rather than part of an expression.
    const bool begins = ended || (after_decorator_ && decorators_begin_);
    if (word && *word == "@") {
      decorators_begin_ = begins;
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
    declaration_ = begins && kind_word && (*kind_word == "function" || *kind_word == "class") &&
                   names_declaration(tail.substr(kind_word->size()), *kind_word == "class");
    declaration_close_.reset();
    kind_known_ = true;
  }

  void nested_line_start() {
    if (nested_statement_starts(start_, seen_, in_switch_)) {
      starts_.push_back(StatementStart{pos_, row_, std::nullopt});
      widest_.emplace_back();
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
      word = line_word(text_.substr(first, end_ - first));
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

  // Where the first line of the block whose "{" is at the current position starts: after the line
  // feed that ends the "{" line, when only spaces, tabs and a carriage return follow the "{".
  std::size_t first_line_of_block() const {
    std::size_t after = pos_ + 1;
    while (after < end_ && (text_[after] == ' ' || text_[after] == '\t' || text_[after] == '\r')) ++after;
    return after < end_ && text_[after] == '\n' ? after + 1 : JsBlocks::kNone;
  }

  // Where the line of the "}" at the current position starts, when only spaces and tabs precede
  // the "}" there and that line lies after `first_line` (the block's first line, or kNone).
  std::size_t last_line_of_block(std::size_t open, std::size_t first_line) const {
    std::size_t line = pos_;
    while (line > open && (text_[line - 1] == ' ' || text_[line - 1] == '\t')) --line;
    const bool own_line = first_line != JsBlocks::kNone && line > first_line && text_[line - 1] == '\n';
    return own_line ? line : JsBlocks::kNone;
  }

  void record_open(bool is_block) {
    if (tracks_widest_block()) {
      open_blocks_.push_back(OpenBlock{pos_, is_block ? first_line_of_block() : JsBlocks::kNone, row_ + 1});
    }
    if (!recording_) return;
    std::size_t block = innermost_block();
    if (is_block) {
      std::vector<JsBlocks::Block>& blocks = *recording_->blocks;
      JsBlocks::Block opened;
      opened.open = pos_;
      opened.parent = block;
      opened.first_line = first_line_of_block();
      if (opened.first_line != JsBlocks::kNone) opened.first_row = row_ + 1;
      block = blocks.size();
      blocks.push_back(opened);
      in_switch_blocks_.push_back(false);
    }
    brackets_.push_back(Bracket{block, is_block});
  }

  // The bracket at the current position closes the last one opened; a block's "}" is measured.
  void close_widest_candidate() {
    if (open_blocks_.empty()) return;
    const OpenBlock opened = open_blocks_.back();
    open_blocks_.pop_back();
    const std::size_t last_line = last_line_of_block(opened.open, opened.first_line);
    if (last_line == JsBlocks::kNone) return;
    std::optional<BlockLines>& widest = widest_.back();
    if (!widest || last_line - opened.first_line > widest->last_line - widest->first_line) {
      widest = BlockLines{opened.first_line, opened.first_row, last_line, row_};
    }
  }

  void record_close(char byte) {
    if (tracks_widest_block()) close_widest_candidate();
    if (!recording_ || brackets_.empty()) return;
    const Bracket closed = brackets_.back();
    brackets_.pop_back();
    if (!closed.is_block || byte != '}') return;
    JsBlocks::Block& block = (*recording_->blocks)[closed.block];
    block.close = pos_;
    block.last_line = last_line_of_block(block.open, block.first_line);
    if (block.last_line != JsBlocks::kNone) block.last_row = row_;
  }

  // A scan finds the widest block of each region as it goes: a "{" is pushed where it opens, and
  // its lines are measured where its "}" closes it. A pass that records blocks has them all.
  bool tracks_widest_block() const { return !recording_; }

  // The keyword, if it is one, that the current position follows.
  std::string_view word_at_last() const { return seen_ ? keyword_ending_at(text_, last_) : std::string_view{}; }

  // Whether the "(" at the current position opens the header of an `if`, `for`, `for await`,
  // `while` or `with`.
  Proof opens_control_header() const {
    return seen_ ? zarvek_norvel::opens_control_header(text_, last_, before_word_) : Proof::No;
  }

  // What the code before the current position proves of a "/" there.
  SlashReading slash_reading() const {
    if (!seen_) return SlashReading::RegularExpression;
    CodeBefore before;
    before.last = last_;
    before.before_word = before_word_;
    if (division_ == last_) before.last_divides = Proof::Yes;
    if (unproven_slash_ == last_) before.last_divides = Proof::Unproven;
    if (header_close_ == last_) before.last_closes_header = header_proof_;
    before.last_ends_element = element_end_ == last_;
    before.gap = gap_;
    before.before_operator = before_token_;
    before.gap_before_operator = gap_before_token_;
    return read_slash(text_, before, dialect_);
  }

  // In JSX a "<" where an expression may start opens an element rather than comparing; but in
  // TSX not after `extends`, which there more often begins a type (`T extends <U>() => U ? A : B`,
  // a constraint `<T extends <U>() => U>`), where the "<" opens type parameters. JavaScript has no
  // types: there `class A extends <p/> {}` extends an element. Where the text does not prove
  // which, the scan gives up.
  bool element_may_start() {
    const SlashReading reading = slash_reading();
    if (reading == SlashReading::Unproven) undecided_ = true;
    return reading == SlashReading::RegularExpression && !(dialect_ == JsDialect::Tsx && word_at_last() == "extends");
  }

  // A "/" at the current position that the code before it does not prove a division or the
  // start of a regular expression. Where no regular expression can end on its line it divides;
  // elsewhere it is read as one to its end, which the division reading reaches in the same state
  // or the scan gives up, and whether the "/" at that end divides stays unproven.
  void unproven_slash() {
    const std::optional<std::size_t> end = regular_expression_ends_.end_of(pos_);
    if (!end) {
      count();
      division_ = pos_;
      return;
    }
    if (*end >= end_ || !slash_readings_agree(text_, pos_, *end, dialect_)) undecided_ = true;
    pos_ = std::min(*end, end_ - 1);
    count();
    unproven_slash_ = pos_;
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
    if (!control_parens_.empty() && control_parens_.back().first == closers_.size()) {
      header_proof_ = control_parens_.back().second;
      control_parens_.pop_back();
      header_close_ = pos_;
    }
    if (byte == '}' && !nesting_.empty() && !nesting_.back().element && closers_.size() == nesting_.back().depth) {
      mode_ = nesting_.back().resume;
      nesting_.pop_back();
    } else if (byte == '}' && closers_.empty()) {
      block_closed_ = true;
      block_open_ = top_open_;
      block_close_ = pos_;
      if (declaration_ && !declaration_close_) declaration_close_ = pos_;
    }
    count();
  }

  // A "{" that opens an expression: a template's substitution or a JSX expression container, left
  // for `resume` at its "}". No block.
  void open_expression(Mode resume) {
    record_open(false);
    nesting_.push_back(Nesting{closers_.size(), resume, false});
    mode_ = Mode::Code;
    open_bracket('}');
  }

  // A JSX element starts at the "<" at the current position; `resume` is read after it.
  void open_element(Mode resume) {
    nesting_.push_back(Nesting{closers_.size(), resume, true});
    mode_ = Mode::JsxTag;
    count();
  }

  // The ">" at the current position ends the innermost JSX element.
  void close_element() {
    count();
    element_end_ = pos_;
    if (nesting_.empty() || !nesting_.back().element) {
      unfollowed_jsx_ = true;
      mode_ = Mode::Code;
      return;
    }
    mode_ = nesting_.back().resume;
    nesting_.pop_back();
  }

  void handle_code() {
    const char byte = text_[pos_];
    switch (byte) {
      case '\n':
      case '\r': gap_.line_break = true; return;
      case '\t':
      case '\v':
      case '\f':
      case ' ': return skip_inert([](unsigned char next) { return next == ' ' || next == '\t'; });
      case '<':
      case '-':
        // "<!--" and "-->" open a comment to the end of the line where the grammars' scanner
        // expects one, and are operators elsewhere: which, only the parser knows
        if (text_.substr(pos_).starts_with(byte == '<' ? "<!--" : "-->")) html_comment_ = true;
        if (byte == '<' && jsx_ && element_may_start()) return open_element(Mode::Code);
        count();
        // the second "<" of a shift opens nothing
        if (byte == '<' && next() == '<') ++pos_;
        return;
      case '"':
      case '\'':
        mode_ = Mode::String;
        quote_ = byte;
        return;
      case '`': mode_ = Mode::Template; return;
      case '/':
        if (enter_comment(Mode::Code)) return;
        switch (slash_reading()) {
          case SlashReading::RegularExpression:
            mode_ = Mode::RegularExpression;
            in_class_ = false;
            return;
          case SlashReading::Division:
            count();
            division_ = pos_;
            return;
          case SlashReading::Unproven: return unproven_slash();
        }
        return;
      case '(':
        if (const Proof header = opens_control_header(); header != Proof::No) {
          control_parens_.emplace_back(closers_.size(), header);
        }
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
          if (const std::size_t gap = javascript_gap_at(text_, pos_); gap > 0) {
            note_gap(text_.substr(pos_, gap), gap_);
            pos_ += gap - 1;
            return;
          }
        }
        count();
        // the rest of an ASCII name, keyword or number goes on with its first byte
        if (is_ascii_word_byte(at(pos_))) {
          skip_inert(is_ascii_word_byte);
          last_ = pos_;
        }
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
        } else {
          skip_inert([quote = static_cast<unsigned char>(quote_)](unsigned char next) {
            return next != quote && next != '\\' && next != '\n';
          });
        }
        return;
      case Mode::Template:
        if (byte == '$' && next() == '{') {
          ++pos_;
          open_expression(Mode::Template);
        } else if (byte == '\\') {
          ++pos_;
        } else if (byte == '`') {
          mode_ = Mode::Code;
          count();
        } else {
          skip_inert([](unsigned char next) { return next != '$' && next != '\\' && next != '`' && next != '\n'; });
        }
        return;
      case Mode::HashBang:
        if (byte == '\n') mode_ = Mode::Code;
        return;
      case Mode::LineComment:
        if (byte == '\n' || byte == '\r') {
          mode_ = comment_resume_;
          gap_.line_break = true;
        } else if (at_line_separator()) {
          mode_ = comment_resume_;
          gap_.line_break = true;
          pos_ += 2;
        } else {
          // U+2028 and U+2029 begin with 0xE2
          skip_inert([](unsigned char next) { return next != '\n' && next != '\r' && next != 0xE2; });
        }
        return;
      case Mode::BlockComment:
        if (byte == '*' && next() == '/') {
          mode_ = comment_resume_;
          ++pos_;
        } else if (byte == '\n' || byte == '\r' || at_line_separator()) {
          gap_.line_break = true;
        } else {
          skip_inert([](unsigned char next) { return next != '*' && next != '\n' && next != '\r' && next != 0xE2; });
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
      case Mode::JsxTag: handle_jsx_tag(); return;
      case Mode::JsxAttributeString:
        if (byte == quote_) {
          mode_ = Mode::JsxTag;
          count();
        }
        return;
      case Mode::JsxChildren:
        if (byte == '{') {
          open_expression(Mode::JsxChildren);
        } else if (byte == '<' && next() == '/') {
          ++pos_;
          mode_ = Mode::JsxClosingTag;
        } else if (byte == '<') {
          open_element(Mode::JsxChildren);
        }
        return;
      case Mode::JsxClosingTag:
        if (byte == '>') {
          close_element();
        } else if (!is_white(at(pos_)) && !is_jsx_name_byte(at(pos_)) && !enter_comment(Mode::JsxClosingTag)) {
          unfollowed_jsx_ = true;
        }
        return;
      case Mode::JsxTypeArguments:
        if (byte == '<') {
          ++type_argument_depth_;
        } else if (byte == '>') {
          if (--type_argument_depth_ == 0) mode_ = Mode::JsxTag;
          count();
        } else if (!is_white(at(pos_)) && !is_jsx_name_byte(at(pos_)) && !one_of(",[]|&", byte)) {
          unfollowed_jsx_ = true;
        }
        return;
    }
  }

  // A "/" at the current position that opens a comment enters it, to go on in `resume` after it.
  bool enter_comment(Mode resume) {
    if (text_[pos_] != '/' || (next() != '/' && next() != '*')) return false;
    mode_ = next() == '/' ? Mode::LineComment : Mode::BlockComment;
    if (mode_ == Mode::BlockComment) ++pos_;
    comment_resume_ = resume;
    return true;
  }

  // A byte of an opening tag: names, "=", attribute strings, expressions in braces, an element
  // as an attribute's value, comments, type arguments made of names (`<List<Item>`), and the
  // tag's end. Anything else that the grammar may read otherwise is not followed.
  void handle_jsx_tag() {
    const unsigned char byte = at(pos_);
    if (is_white(byte) || enter_comment(Mode::JsxTag)) return;
    if (is_jsx_name_byte(byte)) {
      // `<T extends U>` is a generic arrow function in TSX
      if (!is_jsx_name_byte(at(pos_ - 1)) && text_.substr(pos_).starts_with("extends") &&
          (pos_ + 7 >= text_.size() || !is_jsx_name_byte(at(pos_ + 7)))) {
        unfollowed_jsx_ = true;
      }
      count();
      return;
    }
    switch (byte) {
      case '=': count(); return;
      case '"':
      case '\'':
        quote_ = static_cast<char>(byte);
        mode_ = Mode::JsxAttributeString;
        count();
        return;
      case '{': open_expression(Mode::JsxTag); return;
      case '<':
        if (text_[last_] == '=') return open_element(Mode::JsxTag);
        if (is_jsx_name_byte(at(last_))) {
          mode_ = Mode::JsxTypeArguments;
          type_argument_depth_ = 1;
          count();
          return;
        }
        break;
      case '/':
        if (next() == '>') {
          ++pos_;
          return close_element();
        }
        break;
      case '>':
        mode_ = Mode::JsxChildren;
        count();
        return;
      default: break;
    }
    unfollowed_jsx_ = true;
  }

  std::string_view text_;
  RegularExpressionEnds regular_expression_ends_;
  std::size_t start_;
  std::size_t end_;
  std::size_t row_;
  bool nested_;
  bool jsx_;           // a "<" where an expression may start opens a JSX element
  JsDialect dialect_;  // which words an expression may follow
  std::size_t pos_ = 0;

  Mode mode_ = Mode::Code;
  Mode comment_resume_ = Mode::Code;     // the mode after the current comment
  std::size_t type_argument_depth_ = 0;  // the "<" open in type arguments of a tag
  char quote_ = '"';
  bool in_class_ = false;
  std::string closers_;  // the closing bracket that each open bracket of code waits for, innermost last
  // What encloses the code being read, innermost last: a "{" of a substitution or a JSX
  // expression container, left at the "}" that brings `closers_` back to `depth`, or a JSX
  // element, left at its end; either way for the mode `resume`.
  struct Nesting {
    std::size_t depth;
    Mode resume;
    bool element;
  };
  std::vector<Nesting> nesting_;
  // the depth outside each open "(" that opens, or may open, an `if`, `for`... header, and which
  std::vector<std::pair<std::size_t, Proof>> control_parens_;
  std::optional<std::size_t> header_close_;  // the ")" that closed such a "(" last
  Proof header_proof_ = Proof::No;           // whether that ")" closed a header
  bool seen_ = false;
  std::size_t last_ = 0;
  std::optional<std::size_t> before_word_;     // when `last_` ends a word: the significant byte before it, if any
  GapBefore gap_;                              // what lies between `last_` and the current position
  std::optional<std::size_t> before_token_;    // the significant byte before the token that `last_` ends
  GapBefore gap_before_token_;                 // what lies between the two
  std::optional<std::size_t> division_;        // the last "/" read as a division
  std::optional<std::size_t> unproven_slash_;  // the last "/" that may divide or end a regular expression
  std::optional<std::size_t> element_end_;     // the ">" that ended a JSX element last
  bool undecided_ = false;                     // a "/" or "<" read two ways that part
  bool unmatched_ = false;
  std::size_t top_open_ = 0;
  bool block_closed_ = false;
  std::size_t block_open_ = 0;
  std::size_t block_close_ = 0;
  bool declaration_ = false;
  std::optional<std::size_t> declaration_close_;  // the "}" of the declaration's body, once met
  bool kind_known_ = false;
  bool after_decorator_ = false;
  bool decorators_begin_ = false;  // the decorators before the current line began a statement
  bool in_switch_ = false;         // nested scans: a line beginning with a switch label was met
  bool html_comment_ = false;      // "<!--" or "-->" met in code
  bool unfollowed_jsx_ = false;    // JSX that the scanner cannot read as the grammar does
  std::vector<StatementStart> starts_;
  std::vector<Body> bodies_;
  // The brackets open in code and substitutions (kNone as the first line of all but a block's
  // "{" that ends its line), and per statement start its widest block; not when recording.
  struct OpenBlock {
    std::size_t open;
    std::size_t first_line;
    std::size_t first_row;
  };
  std::vector<OpenBlock> open_blocks_;
  std::vector<std::optional<BlockLines>> widest_;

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
                      bool nested, JsDialect dialect) {
  range_end = std::min(range_end, text.size());
  if (range_start >= range_end) return empty_range_scan(range_start, range_end, start_row);
  return JsScanner(text, range_start, range_end, start_row, nested, dialect).run();
}

bool begins_with_statement_word(std::string_view text, std::size_t position) {
  const std::optional<std::string_view> word = line_word(text.substr(std::min(position, text.size())));
  return word && word_in(*word, kStatementWords);
}

JsBlocks::JsBlocks(std::string_view text, std::size_t range_start, std::size_t range_end, std::size_t start_row,
                   std::span<const std::size_t> hits, JsDialect dialect) {
  range_end = std::min(range_end, text.size());
  const std::span<const std::size_t> within = hits_within(hits, range_start, range_end);
  hits_.assign(within.begin(), within.end());
  std::vector<std::pair<std::size_t, StatementStart>> starts;
  if (range_start < range_end) {
    JsScanner scanner(text, range_start, range_end, start_row, true, dialect);
    scanner.record_blocks(blocks_, starts, hits_, innermost_at_hit_);
    suspect_ = scanner.run().suspect;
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

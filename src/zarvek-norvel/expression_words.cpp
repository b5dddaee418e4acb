// The expression-start words of the JavaScript family and the reading of a "/".
#include "zarvek-norvel/expression_words.hpp"

#include <algorithm>
#include <array>

#include "zarvek-norvel/parse_region.hpp"
#include "zarvek-norvel/token_gaps.hpp"

namespace zarvek_norvel {

namespace {

// The words after which an expression may start, and so a "/" opens a regular expression rather
// than dividing: every keyword token of the grammar that the grammar lets an expression follow
// directly (a test derives them again from the pinned grammars' grammar.json: a keyword that ends a
// rule's member and is followed, past members that may be empty, by one whose first token may be a
// regular expression). The TypeScript grammars add parameter modifiers (`constructor(private
// /re/.x)` reads a parameter whose pattern is a member of a regular expression) and `using` (an
// assignment `using /re/.x = 1`).
constexpr std::array<std::string_view, 16> kExpressionWords = {"do",     "in",      "of",      "new",
                                                               "case",   "else",    "void",    "throw",
                                                               "yield",  "await",   "return",  "typeof",
                                                               "delete", "default", "extends", "instanceof"};
constexpr std::array<std::string_view, 6> kTypeScriptExpressionWords = {"using",    "public",   "private",
                                                                        "readonly", "override", "protected"};
// The words that are keywords in some places and names in others (`var of = 4; x = of / 2`,
// `await` outside a module) where an expression may follow the keyword: only the parser knows
// which, so the text before a "/" after one of them proves nothing. Other words that are keywords
// only in places (`type`, `as`, `get`...) take no expression after them, so that a "/" after one
// divides.
constexpr std::array<std::string_view, 11> kWordsThatMayBeNames = {"of",       "let",      "yield",    "await",
                                                                   "async",    "using",    "public",   "private",
                                                                   "readonly", "override", "protected"};
// The statements whose parenthesised header a statement, and so an expression, may follow.
// `for await` is no entry: its header follows `await`, which `opens_control_header` reads
// together with the `for` before it.
constexpr std::array<std::string_view, 4> kControlHeaders = {"if", "for", "with", "while"};

constexpr std::size_t longest_keyword() {
  std::size_t longest = 0;
  for (const std::string_view word : kExpressionWords) longest = std::max(longest, word.size());
  for (const std::string_view word : kTypeScriptExpressionWords) longest = std::max(longest, word.size());
  for (const std::string_view word : kWordsThatMayBeNames) longest = std::max(longest, word.size());
  for (const std::string_view word : kControlHeaders) longest = std::max(longest, word.size());
  return longest;
}

unsigned char byte_at(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

bool is_digit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

// The run of word bytes that ends at `end`, read back no further than one byte past the longest
// keyword. A byte from 0x80 up belongs to it when its character may be part of a name: the
// white space of the grammars (a no-break space glued to a keyword) ends it.
struct WordRun {
  std::size_t start = 0;
  bool longer_than_keywords = false;  // a name, whatever it is
  // The grammars read the word as its bytes spell it: ASCII only (characters from 0x80 up are
  // letters of a longer name), no escape (`a\u{62}in`, `\u0069f`) and no decorator's "@" right
  // before it.
  bool plain = true;
};

WordRun word_run_ending_at(std::string_view text, std::size_t end) {
  constexpr std::size_t kLongest = longest_keyword();
  WordRun run{end, false, byte_at(text, end) < 0x80};
  while (run.start > 0) {
    const unsigned char byte = byte_at(text, run.start - 1);
    if (byte >= 0x80 ? javascript_gap_before(text, run.start) > 0 : !is_region_word_byte(byte)) break;
    if (end - run.start >= kLongest) {
      run.longer_than_keywords = true;
      return run;
    }
    if (byte >= 0x80) run.plain = false;
    --run.start;
  }
  if (run.start > 0 && std::string_view("\\}@").find(text[run.start - 1]) != std::string_view::npos) {
    run.plain = false;
  }
  return run;
}

// Whether the word whose run starts at `start` is a property name or a private name: it follows
// a "." (not a spread's "...") or a "#". Unproven after a "." that may end a number (`1. in x`).
Proof names_a_member(std::string_view text, std::size_t start, std::optional<std::size_t> before_word) {
  if (start > 0 && text[start - 1] == '#') return Proof::Yes;
  if (!before_word || text[*before_word] != '.') return Proof::No;
  const std::size_t dot = *before_word;
  if (dot >= 2 && text[dot - 1] == '.' && text[dot - 2] == '.') return Proof::No;
  // a number that ends in a "." (`1. in x`): the word after it is no property
  if (dot > 0 && is_digit(byte_at(text, dot - 1)) && is_digit(byte_at(text, word_run_ending_at(text, dot - 1).start))) {
    return Proof::Unproven;
  }
  return Proof::Yes;
}

bool holds_line_break(std::string_view text) {
  return text.find_first_of("\n\r") != std::string_view::npos || text.find("\xE2\x80\xA8") != std::string_view::npos ||
         text.find("\xE2\x80\xA9") != std::string_view::npos;
}

// What the word that `last` ends proves before a "/".
SlashReading word_reading(std::string_view text, std::size_t last, std::optional<std::size_t> before_word,
                          JsDialect dialect) {
  const WordRun run = word_run_ending_at(text, last);
  if (!run.plain) return SlashReading::Unproven;
  if (run.longer_than_keywords || is_digit(byte_at(text, run.start))) return SlashReading::Division;
  switch (names_a_member(text, run.start, before_word)) {
    case Proof::Yes: return SlashReading::Division;
    case Proof::Unproven: return SlashReading::Unproven;
    case Proof::No: break;
  }
  const std::string_view word = text.substr(run.start, last + 1 - run.start);
  if (word_in(word, kWordsThatMayBeNames) || word_in(word, kControlHeaders)) return SlashReading::Unproven;
  if (!expression_follows_word(word, dialect)) return SlashReading::Division;
  if (dialect != JsDialect::JavaScript) {
    // `void` is a type as well in TypeScript (`x as void / 2`), and its grammars read `default`
    // after a line break as a name (`export` then `default /re/` on the next line)
    if (word == "void") return SlashReading::Unproven;
    if (word == "default" &&
        (!before_word || holds_line_break(text.substr(*before_word + 1, run.start - *before_word - 1)))) {
      return SlashReading::Unproven;
    }
  }
  return SlashReading::RegularExpression;
}

// The length of the run of `byte` that ends at `last`.
std::size_t run_length(std::string_view text, std::size_t last, char byte) {
  std::size_t length = 0;
  while (length <= last && text[last - length] == byte) ++length;
  return length;
}

// Whether the operator that `last` ends ("++", "--", "!") follows the expression it applies to
// (postfix: Division after it) or precedes it (prefix: RegularExpression): an operator before
// it proves prefix, an expression's end on the same line postfix.
SlashReading prefix_or_postfix(std::string_view text, const CodeBefore& before, JsDialect dialect) {
  if (!before.before_operator) return SlashReading::RegularExpression;
  const std::size_t previous = *before.before_operator;
  const char byte = text[previous];
  if (std::string_view("(,=:[&|?{;*%<~^").find(byte) != std::string_view::npos) {
    return SlashReading::RegularExpression;
  }
  if ((byte == '+' || byte == '-') && run_length(text, previous, byte) % 2 == 1) return SlashReading::RegularExpression;
  SlashReading operand = SlashReading::Unproven;
  if (std::string_view("]\"'`").find(byte) != std::string_view::npos) operand = SlashReading::Division;
  if (is_region_word_byte(static_cast<unsigned char>(byte)))
    operand = word_reading(text, previous, std::nullopt, dialect);
  if (operand == SlashReading::RegularExpression) return operand;
  if (operand == SlashReading::Division && !before.gap_before_operator.line_break &&
      !before.gap_before_operator.wide_space) {
    return SlashReading::Division;
  }
  return SlashReading::Unproven;
}

// What the last significant token proves, and whether it is an operator or punctuation after
// which no statement can end (so that no line break or other gap can make it end there).
struct TokenReading {
  SlashReading reading;
  bool operator_before = false;
};

TokenReading token_reading(std::string_view text, const CodeBefore& before, JsDialect dialect) {
  const std::size_t last = *before.last;
  const char byte = text[last];
  const auto by_operator = TokenReading{SlashReading::RegularExpression, true};
  const auto proved = [](Proof proof, SlashReading yes, SlashReading no) {
    if (proof == Proof::Unproven) return SlashReading::Unproven;
    return proof == Proof::Yes ? yes : no;
  };
  switch (byte) {
    case '/':
      if (before.last_divides == Proof::Yes) return by_operator;
      return {proved(before.last_divides, SlashReading::RegularExpression, SlashReading::Division)};
    case ')': return {proved(before.last_closes_header, SlashReading::RegularExpression, SlashReading::Division)};
    case ']':
    case '"':
    case '\'':
    case '`': return {SlashReading::Division};
    // a block, a function body, an object, a class body: the text does not tell which
    case '}': return {SlashReading::Unproven};
    case '.':
      if (last >= 2 && text[last - 1] == '.' && text[last - 2] == '.') return by_operator;
      return {SlashReading::Division};
    case '+':
    case '-':
      // "++" and "--" are prefix or postfix
      if (run_length(text, last, byte) % 2 == 0) return {prefix_or_postfix(text, before, dialect)};
      return by_operator;
    case '!':
      // TypeScript's postfix "!" asserts that what it follows is not null
      if (dialect != JsDialect::JavaScript) return {prefix_or_postfix(text, before, dialect)};
      return by_operator;
    case '>':
      if (last > 0 && text[last - 1] == '=') return by_operator;
      // the end of a JSX element or of TypeScript's type arguments (`f<number> / 2`) ends an expression
      if (before.last_ends_element || dialect != JsDialect::JavaScript) return {SlashReading::Unproven};
      return by_operator;
    default: break;
  }
  if (std::string_view("(,=:[&|?{;*%<~^").find(byte) != std::string_view::npos) return by_operator;
  if (is_region_word_byte(static_cast<unsigned char>(byte))) {
    return {word_reading(text, last, before.before_word, dialect)};
  }
  return {SlashReading::Unproven};
}

}  // namespace

bool expression_follows_word(std::string_view word, JsDialect dialect) {
  return word_in(word, kExpressionWords) ||
         (dialect != JsDialect::JavaScript && word_in(word, kTypeScriptExpressionWords));
}

std::string_view keyword_ending_at(std::string_view text, std::size_t end) {
  if (end >= text.size() || !is_region_word_byte(byte_at(text, end))) return {};
  const WordRun run = word_run_ending_at(text, end);
  if (run.longer_than_keywords) return {};
  if (run.start > 0 && text[run.start - 1] == '.') return {};
  return text.substr(run.start, end + 1 - run.start);
}

Proof opens_control_header(std::string_view text, std::size_t last, std::optional<std::size_t> before_word) {
  if (!is_region_word_byte(byte_at(text, last))) return Proof::No;
  const WordRun run = word_run_ending_at(text, last);
  if (run.longer_than_keywords) return Proof::No;
  if (!run.plain) return Proof::Unproven;
  switch (names_a_member(text, run.start, before_word)) {
    case Proof::Yes: return Proof::No;
    case Proof::Unproven: return Proof::Unproven;
    case Proof::No: break;
  }
  const std::string_view word = text.substr(run.start, last + 1 - run.start);
  if (word_in(word, kControlHeaders)) return Proof::Yes;
  if (word != "await" || !before_word || !is_region_word_byte(byte_at(text, *before_word))) return Proof::No;
  const WordRun before = word_run_ending_at(text, *before_word);
  if (before.longer_than_keywords || (before.start > 0 && text[before.start - 1] == '.')) return Proof::No;
  if (!before.plain) return Proof::Unproven;
  return text.substr(before.start, *before_word + 1 - before.start) == "for" ? Proof::Yes : Proof::No;
}

SlashReading read_slash(std::string_view text, const CodeBefore& before, JsDialect dialect) {
  if (!before.last) return SlashReading::RegularExpression;
  const TokenReading token = token_reading(text, before, dialect);
  if (token.operator_before) return token.reading;
  // A statement may end at a line break where the grammars insert a semicolon (`var a` or
  // `debugger` before a line that starts with a regular expression), and a space outside ASCII
  // is read as white space by some readers and not by others.
  if (before.gap.wide_space) return SlashReading::Unproven;
  if (before.gap.line_break && token.reading == SlashReading::Division) return SlashReading::Unproven;
  return token.reading;
}

SlashReading read_slash_in_any_dialect(std::string_view text, const CodeBefore& before) {
  const SlashReading reading = read_slash(text, before, JsDialect::JavaScript);
  for (const JsDialect dialect : {JsDialect::TypeScript, JsDialect::Tsx}) {
    if (read_slash(text, before, dialect) != reading) return SlashReading::Unproven;
  }
  return reading;
}

void note_gap(std::string_view gap, GapBefore& into) {
  const auto first = static_cast<unsigned char>(gap.front());
  if (first == '\n' || first == '\r' || gap == "\xE2\x80\xA8" || gap == "\xE2\x80\xA9") into.line_break = true;
  if (first >= 0x80) into.wide_space = true;
}

CodeBefore code_before_within(std::string_view text, std::size_t from, std::size_t to) {
  CodeBefore before;
  std::size_t end = to;
  while (end > from + 1) {
    const std::size_t gap = javascript_gap_before(text, end);
    if (gap == 0) break;
    note_gap(text.substr(end - gap, gap), before.gap);
    end -= gap;
  }
  before.last = end - 1;
  if (end - 1 == from) {
    before.last_divides = Proof::Yes;
    return before;
  }
  if (!is_region_word_byte(byte_at(text, end - 1))) return before;
  std::size_t at = word_run_ending_at(text, end - 1).start;
  while (at > from + 1) {
    const std::size_t gap = javascript_gap_before(text, at);
    if (gap == 0) break;
    at -= gap;
  }
  before.before_word = at - 1;
  return before;
}

std::optional<std::size_t> RegularExpressionEnds::end_of(std::size_t slash) {
  trail_.clear();
  std::size_t j = slash + 1;
  bool in_class = false;
  while (j < text_.size() && text_[j] != '\n') {
    if ((failed_at(j) & (in_class ? 2 : 1)) != 0) break;
    trail_.push_back(j * 2 + (in_class ? 1 : 0));
    const char c = text_[j];
    if (c == '\\') {
      // an escape takes any byte but a line feed, which ends the line all the same
      j += (j + 1 < text_.size() && text_[j + 1] != '\n') ? 2 : 1;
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
  for (const std::size_t state : trail_) mark_failed(state / 2, state % 2 == 0 ? 1 : 2);
  return std::nullopt;
}

std::uint8_t RegularExpressionEnds::failed_at(std::size_t offset) const {
  const std::size_t page = offset >> kPageBits;
  if (page >= failed_pages_.size() || !failed_pages_[page]) return 0;
  return failed_pages_[page][offset & ((std::size_t{1} << kPageBits) - 1)];
}

void RegularExpressionEnds::mark_failed(std::size_t offset, std::uint8_t bits) {
  const std::size_t page = offset >> kPageBits;
  if (page >= failed_pages_.size()) failed_pages_.resize((text_.size() >> kPageBits) + 1);
  if (!failed_pages_[page]) failed_pages_[page] = std::make_unique<std::uint8_t[]>(std::size_t{1} << kPageBits);
  failed_pages_[page][offset & ((std::size_t{1} << kPageBits) - 1)] |= bits;
}

bool slash_readings_agree(std::string_view text, std::size_t slash, std::size_t end, JsDialect dialect) {
  const std::string_view between = text.substr(slash + 1, end - slash - 1);
  if (between.find_first_of("'\"`/()[]{}<") != std::string_view::npos) return false;
  if (between.find("-->") != std::string_view::npos) return false;
  if (end + 1 < text.size() && (text[end + 1] == '/' || text[end + 1] == '*')) return false;
  return read_slash(text, code_before_within(text, slash, end), dialect) == SlashReading::Division;
}

}  // namespace zarvek_norvel

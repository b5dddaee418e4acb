// Word splitting and case conversion; case mapping and the letter-case properties are ICU's.
#include "norvel-config/string_case.hpp"

#include "platform/text/case.hpp"
#include "platform/text/utf8.hpp"

namespace norvel_config {

// Converts text between letter-case styles and gives the names that rule documents use for the
// enum values. `apply_string_case` hands whole-text conversions straight to the platform case
// functions and sends the others through a `WordSplitter`, whose `next_word` yields one word per
// call. The splitter keeps its position, word start and case state between calls, so one splitter
// serves a single pass over its text. The words are views into that text, which must outlive them.
// Both name lookups return an empty view for a value outside their enumerators.
std::string_view string_case_name(StringCase value) {
  switch (value) {
    case StringCase::LowerCase: return "lowerCase";
    case StringCase::UpperCase: return "upperCase";
    case StringCase::Capitalize: return "capitalize";
    case StringCase::CamelCase: return "camelCase";
    case StringCase::SnakeCase: return "snakeCase";
    case StringCase::KebabCase: return "kebabCase";
    case StringCase::PascalCase: return "pascalCase";
  }
  return "";
}

std::string_view separator_name(Separator value) {
  switch (value) {
    case Separator::CaseChange: return "caseChange";
    case Separator::Dash: return "dash";
    case Separator::Dot: return "dot";
    case Separator::Slash: return "slash";
    case Separator::Space: return "space";
    case Separator::Underscore: return "underscore";
  }
  return "";
}

WordSplitter::WordSplitter(std::string_view text, std::optional<std::span<const Separator>> separators) : text_(text) {
  bool case_change = true;
  if (!separators) {
    delimiters_ = "-./ _";
  } else {
    // A given list starts with case splitting off, and only a `CaseChange` entry turns it back on:
    // with just `Dash`, "fooBar-baz" gives "fooBar" and "baz".
    case_change = false;
    for (Separator separator : *separators) {
      switch (separator) {
        case Separator::CaseChange: case_change = true; break;
        case Separator::Dash: delimiters_ += '-'; break;
        case Separator::Dot: delimiters_ += '.'; break;
        case Separator::Slash: delimiters_ += '/'; break;
        case Separator::Space: delimiters_ += ' '; break;
        case Separator::Underscore: delimiters_ += '_'; break;
      }
    }
  }
  state_ = case_change ? CaseState::Lower : CaseState::Disabled;
}

// The range check has to come before the cast: narrowed to a char, U+012D would become 0x2D and
// pass for "-".
bool WordSplitter::is_delimiter(char32_t c) const {
  return c < 0x80 && delimiters_.find(static_cast<char>(c)) != std::string::npos;
}

std::optional<std::string_view> WordSplitter::next_word() {
  // a candidate [from, to) becomes the next word unless it is empty
  auto candidate = [this](std::size_t from, std::size_t to) -> std::optional<std::string_view> {
    if (to <= from) return std::nullopt;
    return text_.substr(from, to - from);
  };
  while (position_ < text_.size()) {
    const std::size_t at = position_;
    // Offsets count bytes, and `next` moves past the whole code point, so a cut falls between
    // characters.
    std::size_t next = at;
    const char32_t c = platform::next_code_point(text_, next);
    std::optional<std::string_view> word;
    if (is_delimiter(c)) {
      word = candidate(word_start_, at);
      word_start_ = position_ = next;
      if (state_ != CaseState::Disabled) state_ = CaseState::Lower;
    } else {
      switch (state_) {
        case CaseState::Lower:
          if (platform::is_uppercase(c)) {
            // At the start of a word this candidate is empty, so a leading capital opens the word
            // without yielding anything.
            word = candidate(word_start_, at);
            word_start_ = at;
            state_ = CaseState::Opener;
          } else {
            state_ = platform::is_lowercase(c) ? CaseState::Lower : CaseState::Opener;
          }
          break;
        case CaseState::Opener:
          if (platform::is_lowercase(c)) {
            state_ = CaseState::Lower;
          } else {
            // Another character that is not lowercase may continue a run of capitals or begin the
            // next word, so the decision waits for what follows.
            state_ = CaseState::Pending;
            pending_start_ = at;
          }
          break;
        case CaseState::Pending:
          if (platform::is_lowercase(c)) {
            // A lowercase letter shows that the pending character began a new word: in
            // "HTMLParser" `pending_start_` is 4 when "a" arrives, so "HTML" is yielded and
            // "Parser" stays open.
            word = candidate(word_start_, pending_start_);
            word_start_ = pending_start_;
            state_ = CaseState::Lower;
          } else {
            pending_start_ = at;
          }
          break;
        case CaseState::Disabled: break;
      }
      position_ = next;
    }
    if (word) return word;
  }
  // What remains is the last word. Moving `word_start_` to the end makes later calls return
  // nothing.
  const std::size_t from = word_start_;
  word_start_ = position_;
  return candidate(from, position_);
}

// Uses the splitter up, so joining again with the same one gives an empty string.
std::string join_words(WordSplitter& words, char separator) {
  std::string out;
  bool first = true;
  while (auto word = words.next_word()) {
    if (!first) out += separator;
    first = false;
    out += platform::to_lower(*word);
  }
  return out;
}

std::string apply_string_case(StringCase to_case, std::string_view text,
                              std::optional<std::span<const Separator>> separators) {
  switch (to_case) {
    case StringCase::LowerCase: return platform::to_lower(text);
    case StringCase::UpperCase: return platform::to_upper(text);
    case StringCase::Capitalize: return platform::upper_first(text);
    default: break;
  }
  WordSplitter words(text, separators);
  switch (to_case) {
    case StringCase::SnakeCase: return join_words(words, '_');
    case StringCase::KebabCase: return join_words(words, '-');
    default: break;
  }
  std::string out;
  bool first = true;
  while (auto word = words.next_word()) {
    // Camel and Pascal case differ only in the first word: "HTMLParser" becomes "htmlParser" in
    // camel case.
    out += first && to_case == StringCase::CamelCase ? platform::to_lower(*word) : platform::upper_first(*word);
    first = false;
  }
  return out;
}

}  // namespace norvel_config

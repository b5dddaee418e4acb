// Over-estimates the nesting depth of a TOML text: the dots of the current table header,
// plus, for every bracket open in the current statement, the dots seen since its last comma
// and one for the bracket itself. Strings and comments are skipped.
#include "platform/toml/nesting.hpp"

#include <fmt/format.h>

#include <vector>

#include "platform/text/line_index.hpp"

namespace platform::toml {

namespace {

class NestingScan {
 public:
  NestingScan(std::string_view text, std::size_t limit) : text_(text), limit_(limit) {}

  std::expected<void, ReadError> run() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '\n') {
        newline();
      } else if (c == ' ' || c == '\t' || c == '\r') {
        advance();
      } else if (c == '#') {
        while (at_ < text_.size() && text_[at_] != '\n') advance();
      } else if (c == '"' || c == '\'') {
        statement_started_ = true;
        skip_string(c);
      } else {
        if (auto counted = count(c); !counted) return counted;
        advance();
      }
    }
    return {};
  }

 private:
  std::expected<void, ReadError> count(char c) {
    const bool statement_start = !statement_started_;
    statement_started_ = true;
    if (in_header_) {
      if (c == '.') ++header_dots_;
      return within_limit();
    }
    if (statement_start && c == '[' && frames_.size() == 1) {
      in_header_ = true;
      header_dots_ = 0;
      return {};
    }
    switch (c) {
      case '.': ++frames_.back(); break;
      case ',': frames_.back() = 0; break;
      case '[':
      case '{': frames_.push_back(0); break;
      case ']':
      case '}':
        if (frames_.size() > 1) frames_.pop_back();
        break;
      default: break;
    }
    return within_limit();
  }

  std::expected<void, ReadError> within_limit() const {
    std::size_t depth = header_dots_ + frames_.size() - 1;
    for (std::size_t dots : frames_) depth += dots;
    if (depth <= limit_) return {};
    return std::unexpected(ReadError{fmt::format("keys nested deeper than {} levels", limit_), "",
                                     LineIndex(text_).position_of(at_, ColumnUnit::Characters)});
  }

  void newline() {
    advance();
    in_header_ = false;
    statement_started_ = false;
    if (frames_.size() == 1) frames_.back() = 0;
  }

  // Skips a basic or literal string, one-line or multi-line; an unterminated one runs to its
  // line end (one-line) or the end of the text (multi-line).
  void skip_string(char quote) {
    const bool multi_line = text_.substr(at_, 3) == std::string(3, quote);
    const std::size_t quotes = multi_line ? 3 : 1;
    for (std::size_t i = 0; i < quotes; ++i) advance();
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '\n') {
        if (!multi_line) return;
        advance();
        continue;
      }
      if (c == '\\' && quote == '"') {
        advance();
        if (at_ < text_.size() && text_[at_] != '\n') advance();
        continue;
      }
      if (c == quote && (!multi_line || text_.substr(at_, 3) == std::string(3, quote))) {
        for (std::size_t i = 0; i < quotes; ++i) advance();
        return;
      }
      advance();
    }
  }

  void advance() { ++at_; }

  std::string_view text_;
  std::size_t limit_;
  std::size_t at_ = 0;
  bool in_header_ = false;
  bool statement_started_ = false;
  std::size_t header_dots_ = 0;
  std::vector<std::size_t> frames_{0};  // the statement itself, then each open bracket
};

}  // namespace

std::expected<void, ReadError> check_toml_nesting(std::string_view text, std::size_t limit) {
  return NestingScan(text, limit).run();
}

}  // namespace platform::toml

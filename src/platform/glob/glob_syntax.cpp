// Reading a glob into tokens and writing the tokens as an RE2 expression.
#include "platform/glob/glob_syntax.hpp"

#include <fmt/format.h>

#include <cstddef>
#include <optional>

#include "platform/reader/messages.hpp"
#include "platform/text/utf8.hpp"

namespace platform::glob {

namespace {

constexpr char32_t kSlash = U'/';

// Reads the text once from left to right. Ordinary characters gather in `literal_` and become a
// token only when another kind of token or the end arrives, so neighbouring ones share a token:
// "a\*b" gives the single literal "a*b".
class GlobReader {
 public:
  GlobReader(std::string_view text, GlobDialect dialect) : text_(text), dialect_(dialect) {}

  std::expected<std::vector<GlobToken>, GlobError> read() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\\') {
        if (pos_ + 1 == text_.size()) return error("dangling `\\` at the end of the glob: it escapes nothing");
        ++pos_;
        literal_ += utf8_encode(next_code_point(text_, pos_));
      } else if (c == '/') {
        ++pos_;
        push(GlobToken::of(GlobToken::Kind::Separator));
      } else if (c == '*') {
        read_stars();
      } else if (c == '?') {
        ++pos_;
        push(GlobToken::of(GlobToken::Kind::AnyChar));
      } else if (c == '[') {
        auto token = read_class();
        if (!token) return std::unexpected(token.error());
        if (*token) {
          push(std::move(**token));
        } else {
          // `read_class` has put `pos_` back on the "[", so only that character is taken and what
          // follows is read again as ordinary glob text: "[a*" gives the literal "[a" and a star.
          ++pos_;  // an unclosed "[" of a gitignore line stands for itself
          literal_ += '[';
        }
      } else {
        literal_ += utf8_encode(next_code_point(text_, pos_));
      }
    }
    // Characters after the last special one are still pending here and would be lost without this.
    flush_literal();
    return std::move(tokens_);
  }

 private:
  static std::unexpected<GlobError> error(std::string message) {
    return std::unexpected(GlobError{std::move(message)});
  }

  void flush_literal() {
    if (literal_.empty()) return;
    GlobToken token = GlobToken::of(GlobToken::Kind::Literal);
    token.text = std::move(literal_);
    // A moved-from string has no specified content, so it is emptied explicitly before more
    // characters are gathered.
    literal_.clear();
    tokens_.push_back(std::move(token));
  }

  void push(GlobToken token) {
    // The pending literal stood before this token in the text, so it must go into the list first.
    flush_literal();
    tokens_.push_back(std::move(token));
  }

  bool at_component_start() const {
    // The pending literal is looked at too, because it is not in `tokens_` yet: in "a/b**" the
    // last token is still the separator when the stars are met.
    return literal_.empty() && (tokens_.empty() || tokens_.back().kind == GlobToken::Kind::Separator);
  }

  void read_stars() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] == '*') ++pos_;
    const bool whole_component = at_component_start() && (pos_ == text_.size() || text_[pos_] == '/');
    if (pos_ - start >= 2 && whole_component) {
      push(GlobToken::of(GlobToken::Kind::AnyDepth));
    } else if (literal_.empty() && !tokens_.empty() && tokens_.back().kind == GlobToken::Kind::Star) {
      // "*" right after "*" (split by nothing) adds nothing
    } else {
      push(GlobToken::of(GlobToken::Kind::Star));
    }
  }

  // One member of a class at pos_, escapes resolved; none at the end of the text.
  std::optional<char32_t> read_member() {
    if (pos_ >= text_.size()) return std::nullopt;
    if (text_[pos_] == '\\') {
      ++pos_;
      if (pos_ >= text_.size()) return std::nullopt;
    }
    return next_code_point(text_, pos_);
  }

  // A class starting at the "[" at pos_: the token (pos_ after its "]"), none when it is not
  // closed and the dialect lets "[" stand for itself (pos_ unchanged), or an error.
  std::expected<std::optional<GlobToken>, GlobError> read_class() {
    const std::size_t open = pos_;
    GlobToken token = GlobToken::of(GlobToken::Kind::Class);
    ++pos_;
    if (pos_ < text_.size() && (text_[pos_] == '!' || text_[pos_] == '^')) {
      token.negated = true;
      ++pos_;
    }
    bool first = true;
    while (true) {
      if (pos_ >= text_.size()) break;
      // A "]" closes the class only after a first member, so "[]a]" holds "]" and "a"; the same
      // goes after a negation mark, as in "[!]a]".
      if (text_[pos_] == ']' && !first) {
        ++pos_;
        return token;
      }
      first = false;
      const auto low = read_member();
      if (!low) break;
      char32_t high = *low;
      // A "-" makes a range only when a member follows it. In "[a-]" the "]" comes next, so the
      // class holds "a" and "-" as two members.
      if (pos_ + 1 < text_.size() && text_[pos_] == '-' && text_[pos_ + 1] != ']') {
        ++pos_;
        const auto end = read_member();
        if (!end) break;
        high = *end;
        if (high < *low) {
          const std::string from = reader::one_line(utf8_encode(*low));
          const std::string to = reader::one_line(utf8_encode(high));
          return error(fmt::format("invalid character range `{}-{}`: `{}` comes after `{}`", from, to, from, to));
        }
      }
      token.ranges.push_back({*low, high});
    }
    if (dialect_ == GlobDialect::PathGlob) return error("unclosed character class: `[` has no closing `]`");
    // Going back undoes everything read since the "[", and the half-built token is dropped.
    pos_ = open;
    return std::optional<GlobToken>{};
  }

  std::string_view text_;
  GlobDialect dialect_;
  std::size_t pos_ = 0;
  std::string literal_;
  std::vector<GlobToken> tokens_;
};

// Bytes from 0x80 up are copied as they are, so multi-byte characters stay whole. Control bytes
// are written in hexadecimal, and other ASCII punctuation gets a backslash, so nothing in the
// literal acts as an operator: "a.b" becomes "a\.b" and a newline "\x{A}".
void append_escaped(std::string& out, std::string_view literal) {
  for (const char c : literal) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') {
      out += c;
    } else if (byte < 0x20 || byte == 0x7f) {
      out += fmt::format("\\x{{{:X}}}", byte);
    } else {
      out += '\\';
      out += c;
    }
  }
}

// Both ends are written as hexadecimal code points, so members such as "]", "^" or "-" need no
// escaping inside the brackets: a-z becomes \x{61}-\x{7A}.
void append_range(std::string& out, CharRange range) {
  out += fmt::format("\\x{{{:X}}}", static_cast<std::uint32_t>(range.first));
  if (range.last != range.first) out += fmt::format("-\\x{{{:X}}}", static_cast<std::uint32_t>(range.last));
}

void append_class(std::string& out, const GlobToken& token, GlobDialect dialect) {
  const bool keep_slash_out = dialect == GlobDialect::IgnoreLine;
  std::vector<CharRange> ranges;
  for (const CharRange range : token.ranges) {
    if (!keep_slash_out || token.negated || range.last < kSlash || range.first > kSlash) {
      ranges.push_back(range);
      continue;
    }
    // A range that spans "/" is cut in two around it: "[+-9]" keeps "+" to "." and "0" to "9". A
    // range that is "/" alone leaves nothing.
    if (range.first < kSlash) ranges.push_back({range.first, kSlash - 1});
    if (range.last > kSlash) ranges.push_back({kSlash + 1, range.last});
  }
  // A negated class would otherwise accept "/", so here the slash joins the excluded members
  // instead of being cut out of them.
  if (keep_slash_out && token.negated) ranges.push_back({kSlash, kSlash});
  // Reached for a class such as "[/]" in an ignore line. Writing "[]" would not be a valid
  // expression, so one that excludes every code point stands in.
  if (ranges.empty()) {
    out += "[^\\x{0}-\\x{10FFFF}]";  // a class with no member left matches nothing
    return;
  }
  out += token.negated ? "[^" : "[";
  for (const CharRange range : ranges) append_range(out, range);
  out += ']';
}

}  // namespace

std::expected<std::vector<GlobToken>, GlobError> parse_glob(std::string_view text, GlobDialect dialect) {
  return GlobReader(text, dialect).read();
}

std::string glob_expression(const std::vector<GlobToken>& tokens, GlobDialect dialect, bool case_insensitive) {
  const bool within_component = dialect == GlobDialect::IgnoreLine;
  // The `s` flag lets "." match a newline, which a path may hold. No anchors are written, so the
  // caller must ask for a match of the whole path.
  std::string out = case_insensitive ? "(?si)" : "(?s)";
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const GlobToken& token = tokens[k];
    switch (token.kind) {
      case GlobToken::Kind::Literal: append_escaped(out, token.text); break;
      case GlobToken::Kind::Separator: out += '/'; break;
      case GlobToken::Kind::Star: out += within_component ? "[^/]*" : ".*"; break;
      case GlobToken::Kind::AnyChar: out += within_component ? "[^/]" : "."; break;
      case GlobToken::Kind::Class: append_class(out, token, dialect); break;
      case GlobToken::Kind::AnyDepth:
        if (k + 1 == tokens.size()) {
          // alone, or after a separator already written: anything (below)
          out += ".*";
        } else {
          // zero or more folders, each with its separator; the next token is the separator
          out += "(?:.*/)?";
          ++k;
        }
        break;
    }
  }
  return out;
}

}  // namespace platform::glob

// The syntax of one glob, shared by the two dialects the program reads: the lines of a
// gitignore-style list (`IgnoreList`) and the path globs of rule documents (`GlobSet`). A glob
// is read into tokens, which the matchers either test by hand (literal names, prefixes and
// suffixes) or turn into an RE2 expression. Pure functions.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace platform::glob {

struct GlobError {
  std::string message;

  const std::string& display() const { return message; }
  friend bool operator==(const GlobError&, const GlobError&) = default;
};

enum class GlobDialect {
  // A gitignore line: `*`, `?` and classes stay within one path component (they never match
  // "/"), and a "[" without a closing "]" is an ordinary character.
  IgnoreLine,
  // A rule document's path glob: `*`, `?` and classes also match "/", and a "[" without a
  // closing "]" is an error.
  PathGlob,
};

struct CharRange {
  char32_t first = 0;
  char32_t last = 0;
  friend bool operator==(const CharRange&, const CharRange&) = default;
};

struct GlobToken {
  enum class Kind {
    Literal,    // `text`, escapes resolved; never holds "/"
    Separator,  // one "/"
    Star,       // `*` (a run of stars that is not a whole component)
    AnyChar,    // `?`
    Class,      // `[...]`: `ranges`, `negated`
    AnyDepth,   // `**` as a whole component: any number of folders (see glob_expression)
  };
  Kind kind = Kind::Literal;
  std::string text;
  std::vector<CharRange> ranges;
  bool negated = false;

  static GlobToken of(Kind kind) {
    GlobToken token;
    token.kind = kind;
    return token;
  }
  friend bool operator==(const GlobToken&, const GlobToken&) = default;
};

// Reads a glob: "\" escapes the next character, `*`, `?`, `[...]` (negated by a leading "!"
// or "^", with ranges "a-z"; a "]" right after the opening is a member), and "**" standing
// alone between separators or the ends. Consecutive stars inside a component act as one.
// Errors: a "\" at the very end, a range whose start comes after its end, and (PathGlob only) a
// class that is not closed.
std::expected<std::vector<GlobToken>, GlobError> parse_glob(std::string_view text, GlobDialect dialect);

// The RE2 expression, to be matched against a whole path, of the tokens: `**` first and
// followed by a separator spans zero or more leading folders, last and preceded by one spans
// everything below, between two spans zero or more folders, and alone matches anything.
std::string glob_expression(const std::vector<GlobToken>& tokens, GlobDialect dialect, bool case_insensitive);

}  // namespace platform::glob

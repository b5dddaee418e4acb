// Comment forms per language and the comment searches of the chain verifier.
#include "zarvek-norvel/comment_syntax.hpp"

#include <string>

namespace zarvek_norvel {

using norvel_language::SupportLang;

namespace {

// Steps of one nested-comment walk before it gives up.
constexpr std::size_t kNestingBudget = 4096;

// Fills in the fields that most languages need. `long_brackets` and `line_continues` keep their
// false defaults, so the Lua and C cases set them on the returned value. Pass `close` whenever
// `open` is given: the searches test only `block_open` before they use `block_close`.
CommentSyntax make(std::vector<std::string> line_markers, std::optional<std::string> open = std::nullopt,
                   std::string close = "", bool nests = false) {
  CommentSyntax syntax;
  syntax.line_markers = std::move(line_markers);
  syntax.block_open = std::move(open);
  syntax.block_close = std::move(close);
  syntax.block_nests = nests;
  return syntax;
}

// "=" repeated `level` times between two brackets: "[==[" or "]==]".
std::string long_bracket(std::string_view prefix, char bracket, std::size_t level) {
  // With prefix "--", bracket "[" and level 2 this gives "--[==["; an empty prefix, "]" and level
  // 0 give "]]".
  std::string text(prefix);
  text.push_back(bracket);
  text.append(level, '=');
  text.push_back(bracket);
  return text;
}

// The level of a Lua long comment opening at `offset` ("--[", "="*, "["), if one does.
std::optional<std::size_t> long_comment_level(std::string_view text, std::size_t offset) {
  // `substr` throws for an offset past the end, so `offset` must lie within the text. Near the end
  // it yields fewer than three characters, which simply compare unequal.
  if (text.substr(offset, 3) != "--[") return std::nullopt;
  std::size_t i = offset + 3;
  while (i < text.size() && text[i] == '=') ++i;
  if (i >= text.size() || text[i] != '[') return std::nullopt;
  // For "--[==[" at offset 0 the scan stops at 5, so the level is 5 - 0 - 3 = 2.
  return i - offset - 3;
}

// The length of the nested block comment that opens at `offset`; none past the budget.
std::optional<std::size_t> nested_block_length(const CommentSyntax& syntax, TextOccurrences& occurrences,
                                               std::size_t offset) {
  // Jumps from marker to marker, always taking the nearer of the next open and the next close, and
  // counts the depth. The caller has already seen an open marker at `offset`, hence the initial
  // depth of 1. "{- a {- b -} c -}" goes to depth 2 at offset 5, back to 1 after offset 10, and
  // ends with length 17.
  const std::string& open = *syntax.block_open;
  const std::string& close = syntax.block_close;
  const std::size_t size = occurrences.text().size();
  std::size_t depth = 1;
  std::size_t pos = offset + open.size();
  for (std::size_t step = 0; step < kNestingBudget; ++step) {
    const auto next_close = occurrences.next(close, pos);
    // Without another close marker the depth can't return to zero, so the comment takes the rest
    // of the text whatever the depth.
    if (!next_close) return size - offset;
    const auto next_open = occurrences.next(open, pos);
    if (next_open && *next_open < *next_close) {
      ++depth;
      pos = *next_open + open.size();
      continue;
    }
    pos = *next_close + close.size();
    if (--depth == 0) return pos - offset;
  }
  return std::nullopt;
}

// The start of the nested block comment that ends with the close marker ending at `end`.
std::optional<std::optional<std::size_t>> nested_block_start(const CommentSyntax& syntax, TextOccurrences& occurrences,
                                                             std::size_t end) {
  // The mirror of `nested_block_length`, walking backwards with the roles of open and close
  // swapped. The two optionals differ in meaning: an empty outer one says the budget ran out, an
  // empty inner one says the search was settled and no block comment ends here.
  const std::string& open = *syntax.block_open;
  const std::string& close = syntax.block_close;
  std::size_t depth = 1;
  std::size_t pos = end - close.size();
  for (std::size_t step = 0; step < kNestingBudget; ++step) {
    const auto prev_open = occurrences.last_ending_by(open, pos);
    // The open markers are used up while at least one close marker is still unmatched.
    if (!prev_open) return std::optional<std::size_t>();
    const auto prev_close = occurrences.last_ending_by(close, pos);
    if (prev_close && *prev_close > *prev_open) {
      ++depth;
      pos = *prev_close;
      continue;
    }
    pos = *prev_open;
    if (--depth == 0) return std::optional<std::size_t>(pos);
  }
  return std::nullopt;
}

// Whether the line that ends with the line feed at `line_feed` ends in a continuing backslash
// (before the line feed, or before a carriage return and the line feed).
bool continues_past(std::string_view text, std::size_t line_feed) {
  // The length tests come first because a line feed at offset 0 or 1 has too few characters before
  // it to index.
  if (line_feed >= 1 && text[line_feed - 1] == '\\') return true;
  return line_feed >= 2 && text[line_feed - 1] == '\r' && text[line_feed - 2] == '\\';
}

constexpr std::string_view kLineSeparator = "\xE2\x80\xA8";
constexpr std::string_view kParagraphSeparator = "\xE2\x80\xA9";

// The ends of the line comment that starts at `offset`.
bool line_comment_ends(const CommentSyntax& syntax, TextOccurrences& occurrences, std::size_t offset,
                       std::vector<std::size_t>& ends) {
  const std::string_view text = occurrences.text();
  // The ends are not sorted: the first carriage return and the first of each separator go in ahead
  // of the line feed, and only if they precede it. For a line that ends in "\r\n" both offsets are
  // given.
  auto line_feed = occurrences.next("\n", offset);
  const std::size_t first_end = line_feed ? *line_feed : text.size();
  for (const std::string_view sooner : {std::string_view("\r"), kLineSeparator, kParagraphSeparator}) {
    if (const auto at = occurrences.next(sooner, offset); at && *at < first_end) ends.push_back(*at);
  }
  ends.push_back(first_end);
  if (!syntax.line_continues) return true;
  // Ends found earlier stay in the list. In C, "// a\" followed by the line "b" gives the line
  // feed after the backslash and the one after "b". The budget is tested only while another line
  // continues, so a comment that stops exactly at the limit is still settled.
  for (std::size_t step = 0; line_feed && continues_past(text, *line_feed); ++step) {
    if (step == kNestingBudget) return false;
    line_feed = occurrences.next("\n", *line_feed + 1);
    ends.push_back(line_feed ? *line_feed : text.size());
  }
  return true;
}

// The start of the line that holds `end`: after the last line feed before it, and in a language
// whose line comments continue, further back over the lines that end in a backslash. None when
// the continued lines run past the budget.
std::optional<std::size_t> comment_line_start(const CommentSyntax& syntax, TextOccurrences& occurrences,
                                              std::size_t end) {
  auto line_feed = occurrences.last_ending_by("\n", end);
  if (!syntax.line_continues) return line_feed ? *line_feed + 1 : 0;
  for (std::size_t step = 0; line_feed && continues_past(occurrences.text(), *line_feed); ++step) {
    if (step == kNestingBudget) return std::nullopt;
    // The bound is the current line feed itself, so the match has to end before it and each step
    // moves back a line.
    line_feed = occurrences.last_ending_by("\n", *line_feed);
  }
  return line_feed ? *line_feed + 1 : 0;
}

}  // namespace

CommentSyntax comment_syntax_of(SupportLang lang) {
  switch (lang) {
    case SupportLang::Bash:
    case SupportLang::Elixir:
    case SupportLang::Python:
    case SupportLang::Ruby:
    case SupportLang::Yaml: return make({"#"});
    case SupportLang::Nix: return make({"#"}, "/*", "*/");
    case SupportLang::Haskell: return make({"--"}, "{-", "-}", true);
    case SupportLang::Lua: {
      CommentSyntax syntax = make({"--"});
      syntax.long_brackets = true;
      return syntax;
    }
    case SupportLang::Html:
    case SupportLang::Markdown: return make({}, "<!--", "-->");
    case SupportLang::JavaScript:
    case SupportLang::Tsx:
    case SupportLang::TypeScript: return make({"//", "<!--", "-->"}, "/*", "*/");
    case SupportLang::Hcl:
    case SupportLang::Php: return make({"#", "//"}, "/*", "*/");
    case SupportLang::Rust: return make({"//"}, "/*", "*/", true);
    case SupportLang::C:
    case SupportLang::Cpp: {
      CommentSyntax syntax = make({"//"}, "/*", "*/");
      syntax.line_continues = true;
      return syntax;
    }
    // Every language not named above gets the C-like forms, without nesting or continued lines.
    default: return make({"//"}, "/*", "*/");
  }
}

bool comment_ends_at(const CommentSyntax& syntax, TextOccurrences& occurrences, std::size_t offset,
                     std::vector<std::size_t>& ends) {
  const std::string_view text = occurrences.text();
  if (offset >= text.size()) return true;
  const std::string_view rest = text.substr(offset);
  if (syntax.block_open && rest.starts_with(*syntax.block_open)) {
    if (syntax.block_nests) {
      const auto length = nested_block_length(syntax, occurrences, offset);
      if (!length) return false;
      ends.push_back(offset + *length);
      return true;
    }
    const auto close = occurrences.next(syntax.block_close, offset + syntax.block_open->size());
    ends.push_back(close ? *close + syntax.block_close.size() : text.size());
    return true;
  }
  // Must come before the line markers: "--[[" also starts with Lua's "--" and would otherwise be
  // read as a comment that ends with its line.
  if (syntax.long_brackets) {
    if (const auto level = long_comment_level(text, offset)) {
      // The opening is 4 + level characters long and the closing 2 + level. In "--[=[x]=]" the
      // level is 1, the search starts at 5, finds the close at 6 and gives the end 9.
      const auto close = occurrences.next(long_bracket("", ']', *level), offset + 4 + *level);
      ends.push_back(close ? *close + 2 + *level : text.size());
      return true;
    }
  }
  for (const std::string& marker : syntax.line_markers) {
    if (rest.starts_with(marker)) return line_comment_ends(syntax, occurrences, offset, ends);
  }
  return true;
}

// Unlike the forward search, the forms do not exclude one another: each one that fits adds its
// starts, so an offset may appear twice, as for a Lua "--[[ x ]]" at the end of a line. `end` may
// equal the text's size but not exceed it.
bool comment_starts_ending_at(const CommentSyntax& syntax, TextOccurrences& occurrences, std::size_t end,
                              std::vector<std::size_t>& starts) {
  const std::string_view text = occurrences.text();
  const auto append_within = [&](std::string_view needle, std::size_t from, std::size_t to) {
    const auto [first, past] = occurrences.within(needle, from, to);
    starts.insert(starts.end(), first, past);
  };
  const std::string_view after = text.substr(end);
  // A line comment can end only at the end of the text or just before one of these breaks, so
  // elsewhere its markers are not looked for.
  if (after.empty() || after.front() == '\n' || after.front() == '\r' || after.starts_with(kLineSeparator) ||
      after.starts_with(kParagraphSeparator)) {
    const auto line_start = comment_line_start(syntax, occurrences, end);
    if (!line_start) return false;
    // Every marker on the line is a candidate, since an earlier one may sit inside a string: in
    // `"//" // x` only the second opens the comment.
    for (const std::string& marker : syntax.line_markers) append_within(marker, *line_start, end);
  }
  const std::string_view before = text.substr(0, end);
  if (syntax.long_brackets && before.ends_with("]")) {
    std::size_t i = end - 1;
    while (i > 0 && text[i - 1] == '=') --i;
    if (i > 0 && text[i - 1] == ']') {
      // For "]==]" with `end` 4 the scan stops at 1, which gives level 4 - 1 - 1 = 2.
      const std::size_t level = end - 1 - i;
      const std::string close = long_bracket("", ']', level);
      const std::string open = long_bracket("--", '[', level);
      const std::size_t close_start = end - close.size();
      // A comment opened before the previous close of the same level would have ended there, so
      // only openings after it count. Closes of other levels do not end it and are ignored.
      const auto previous = occurrences.last_ending_by(close, close_start);
      append_within(open, previous ? *previous + close.size() : 0, close_start);
    }
  }
  if (syntax.block_open && before.ends_with(syntax.block_close)) {
    const std::size_t close_start = end - syntax.block_close.size();
    if (syntax.block_nests) {
      const auto start = nested_block_start(syntax, occurrences, end);
      if (!start) return false;
      if (*start) starts.push_back(**start);
    } else {
      // The same bound as for long brackets: without nesting, the first close marker ends the
      // comment, so no start can lie before the previous one.
      const auto previous = occurrences.last_ending_by(syntax.block_close, close_start);
      append_within(*syntax.block_open, previous ? *previous + syntax.block_close.size() : 0, close_start);
    }
  }
  return true;
}

}  // namespace zarvek_norvel

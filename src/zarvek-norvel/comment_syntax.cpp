// Comment forms per language and the comment searches of the chain verifier.
#include "zarvek-norvel/comment_syntax.hpp"

#include <string>

namespace zarvek_norvel {

using norvel_language::SupportLang;

namespace {

// Steps of one nested-comment walk before it gives up.
constexpr std::size_t kNestingBudget = 4096;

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
  std::string text(prefix);
  text.push_back(bracket);
  text.append(level, '=');
  text.push_back(bracket);
  return text;
}

// The level of a Lua long comment opening at `offset` ("--[", "="*, "["), if one does.
std::optional<std::size_t> long_comment_level(std::string_view text, std::size_t offset) {
  if (text.substr(offset, 3) != "--[") return std::nullopt;
  std::size_t i = offset + 3;
  while (i < text.size() && text[i] == '=') ++i;
  if (i >= text.size() || text[i] != '[') return std::nullopt;
  return i - offset - 3;
}

std::size_t nested_block_length(const CommentSyntax& syntax, TextOccurrences& occurrences, std::size_t offset) {
  const std::string& open = *syntax.block_open;
  const std::string& close = syntax.block_close;
  const std::size_t size = occurrences.text().size();
  std::size_t depth = 1;
  std::size_t pos = offset + open.size();
  for (std::size_t step = 0; step < kNestingBudget; ++step) {
    const auto next_close = occurrences.next(close, pos);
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
  return kCommentUnknown;
}

// The start of the nested block comment that ends with the close marker ending at `end`.
std::optional<std::optional<std::size_t>> nested_block_start(const CommentSyntax& syntax, TextOccurrences& occurrences,
                                                             std::size_t end) {
  const std::string& open = *syntax.block_open;
  const std::string& close = syntax.block_close;
  std::size_t depth = 1;
  std::size_t pos = end - close.size();
  for (std::size_t step = 0; step < kNestingBudget; ++step) {
    const auto prev_open = occurrences.last_ending_by(open, pos);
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
    default: return make({"//"}, "/*", "*/");
  }
}

std::size_t comment_length_at(const CommentSyntax& syntax, TextOccurrences& occurrences, std::size_t offset) {
  const std::string_view text = occurrences.text();
  if (offset >= text.size()) return 0;
  const std::string_view rest = text.substr(offset);
  if (syntax.block_open && rest.starts_with(*syntax.block_open)) {
    if (syntax.block_nests) return nested_block_length(syntax, occurrences, offset);
    const auto close = occurrences.next(syntax.block_close, offset + syntax.block_open->size());
    return close ? *close + syntax.block_close.size() - offset : rest.size();
  }
  if (syntax.long_brackets) {
    if (const auto level = long_comment_level(text, offset)) {
      const auto close = occurrences.next(long_bracket("", ']', *level), offset + 4 + *level);
      return close ? *close + 2 + *level - offset : rest.size();
    }
  }
  for (const std::string& marker : syntax.line_markers) {
    if (!rest.starts_with(marker)) continue;
    const auto line_feed = occurrences.next("\n", offset);
    return line_feed ? *line_feed - offset : rest.size();
  }
  return 0;
}

std::size_t comment_length_at(const CommentSyntax& syntax, std::string_view text, std::size_t offset) {
  TextOccurrences occurrences(text);
  return comment_length_at(syntax, occurrences, offset);
}

bool comment_starts_ending_at(const CommentSyntax& syntax, TextOccurrences& occurrences, std::size_t end,
                              std::vector<std::size_t>& starts) {
  const std::string_view text = occurrences.text();
  const auto append_within = [&](std::string_view needle, std::size_t from, std::size_t to) {
    const auto [first, past] = occurrences.within(needle, from, to);
    starts.insert(starts.end(), first, past);
  };
  if (end == text.size() || text[end] == '\n' || text[end] == '\r') {
    const auto line_feed = occurrences.last_ending_by("\n", end);
    const std::size_t line_start = line_feed ? *line_feed + 1 : 0;
    for (const std::string& marker : syntax.line_markers) append_within(marker, line_start, end);
  }
  const std::string_view before = text.substr(0, end);
  if (syntax.long_brackets && before.ends_with("]")) {
    std::size_t i = end - 1;
    while (i > 0 && text[i - 1] == '=') --i;
    if (i > 0 && text[i - 1] == ']') {
      const std::size_t level = end - 1 - i;
      const std::string close = long_bracket("", ']', level);
      const std::string open = long_bracket("--", '[', level);
      const std::size_t close_start = end - close.size();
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
      const auto previous = occurrences.last_ending_by(syntax.block_close, close_start);
      append_within(*syntax.block_open, previous ? *previous + syntax.block_close.size() : 0, close_start);
    }
  }
  return true;
}

}  // namespace zarvek_norvel

// The expression-start words of the JavaScript family and the reading of a "/".
#include "zarvek-norvel/expression_words.hpp"

#include <algorithm>
#include <array>

#include "zarvek-norvel/parse_region.hpp"

namespace zarvek_norvel {

namespace {

// The words after which an expression may start, and so a "/" opens a regular expression rather
// than dividing: every keyword token of the grammar that the grammar lets an expression follow
// directly (a test derives them again from the pinned grammars' grammar.json: a keyword that ends a
// rule's member and is followed, past members that may be empty, by one whose first token may be a
// regular expression). The TypeScript grammars add parameter modifiers (`constructor(private
// /re/.x)` reads a parameter whose pattern is a member of a regular expression) and `using` (an
// assignment `using /re/.x = 1`). Some of these words are names elsewhere (`of / 2` divides), and
// only the parser knows which: they are read as the keyword.
constexpr std::array<std::string_view, 16> kExpressionWords = {"do",     "in",      "of",      "new",
                                                               "case",   "else",    "void",    "throw",
                                                               "yield",  "await",   "return",  "typeof",
                                                               "delete", "default", "extends", "instanceof"};
constexpr std::array<std::string_view, 6> kTypeScriptExpressionWords = {"using",    "public",   "private",
                                                                        "readonly", "override", "protected"};
// The statements whose parenthesised header a statement, and so an expression, may follow.
// `for await` is no entry: its header follows `await`, which `opens_control_header` reads
// together with the `for` before it.
constexpr std::array<std::string_view, 4> kControlHeaders = {"if", "for", "with", "while"};

constexpr std::size_t longest_keyword() {
  std::size_t longest = 0;
  for (const std::string_view word : kExpressionWords) longest = std::max(longest, word.size());
  for (const std::string_view word : kTypeScriptExpressionWords) longest = std::max(longest, word.size());
  for (const std::string_view word : kControlHeaders) longest = std::max(longest, word.size());
  return longest;
}

unsigned char byte_at(std::string_view text, std::size_t i) { return static_cast<unsigned char>(text[i]); }

// The "!" at `bang` asserts that what it directly follows is not null (TypeScript): it follows a
// ")", a "]" or a word that is no keyword taking an operand.
bool postfix_bang(std::string_view text, std::size_t bang, JsDialect dialect) {
  if (bang == 0) return false;
  const unsigned char before = byte_at(text, bang - 1);
  if (before == ')' || before == ']') return true;
  if (!is_region_word_byte(before)) return false;
  const std::string_view word = keyword_ending_at(text, bang - 1);
  return !expression_follows_word(word, dialect);
}

}  // namespace

bool expression_follows_word(std::string_view word, JsDialect dialect) {
  return word_in(word, kExpressionWords) ||
         (dialect != JsDialect::JavaScript && word_in(word, kTypeScriptExpressionWords));
}

std::string_view keyword_ending_at(std::string_view text, std::size_t end) {
  if (end >= text.size() || !is_region_word_byte(byte_at(text, end))) return {};
  // A word longer than every keyword is none of them: the walk back stops one byte past them.
  constexpr std::size_t kLongest = longest_keyword();
  std::size_t start = end;
  while (start > 0 && is_region_word_byte(byte_at(text, start - 1)) && end - start < kLongest) --start;
  if (start > 0 && (is_region_word_byte(byte_at(text, start - 1)) || text[start - 1] == '.')) return {};
  return text.substr(start, end + 1 - start);
}

bool opens_control_header(std::string_view text, std::size_t last, std::optional<std::size_t> before_word) {
  const std::string_view word = keyword_ending_at(text, last);
  if (word_in(word, kControlHeaders)) return true;
  return word == "await" && before_word && keyword_ending_at(text, *before_word) == "for";
}

bool expression_may_start(std::string_view text, const CodeBefore& before, JsDialect dialect) {
  if (!before.last) return true;
  const std::size_t last = *before.last;
  const char byte = text[last];
  if ((byte == '+' || byte == '-') && last > 0 && text[last - 1] == byte) return false;
  if (byte == '!' && postfix_bang(text, last, dialect)) return false;
  if (byte == '/') return before.last_divides;
  if (byte == '.') return last >= 2 && text[last - 1] == '.' && text[last - 2] == '.';
  if (std::string_view("(,=:[!&|?{};+-*%<>~^").find(byte) != std::string_view::npos) return true;
  if (before.last_closes_header) return true;
  return expression_follows_word(keyword_ending_at(text, last), dialect);
}

}  // namespace zarvek_norvel

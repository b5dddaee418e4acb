#include "zarvek-norvel/token_characters.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tree_sitter/api.h>

#include "norvel-language/parsers.hpp"
#include "platform/text/utf8.hpp"
#include "zarvek-norvel/token_gaps.hpp"

namespace {

using norvel_language::SupportLang;
using zarvek_norvel::TokenCharacters;

TEST(TokenCharacters, IsWordBounded) {
  struct Case {
    SupportLang lang;
    std::string before, word, after;  // the span is `word`
    bool bounded;
  };
  const std::string e_acute = "\xc3\xa9";
  const std::string middle_dot = "\xc2\xb7";
  const std::string replacement = "\xef\xbf\xbd";
  const SupportLang py = SupportLang::Python;
  const SupportLang js = SupportLang::JavaScript;
  const std::vector<Case> cases = {
      {py, "", "print", "(1)", true},
      {py, "x", "print", "(1)", false},
      {py, "_", "print", "", false},
      {py, "", "print", "x", false},
      {py, "", "print", "1", false},
      {py, "a.", "print", "(", true},
      {py, "a.e", "print", "", false},
      // a word run into from a number or an escape sequence: the number or the escape ends first
      {py, "1", "print", "", true},
      {py, "0x1f", "print", "", true},
      {py, "1.e5", "print", "", true},
      {py, "\"\\x41", "print", "\"", true},
      {py, "", "1", "x", true},  // a number may end where a letter follows (`1x`) or not (`1j`)
      {py, "", "f\"", "x", true},
      {py, std::string(100, 'a'), "print", "", true},  // longer than the look-back
      // characters outside ASCII as Python names read them
      {py, e_acute, "print", "", false},
      {py, "\xce\xb1", "print", "", false},      // Greek alpha
      {py, "\xe4\xb8\xad", "print", "", false},  // a CJK ideograph
      {py, middle_dot, "print", "", true},       // may go on in a name, not begin one
      {py, "x" + middle_dot, "print", "", false},
      {py, "", "print", middle_dot, false},
      {py, "\xcc\x81", "print", "", true},  // a combining mark: the same
      {py, "", "print", "\xcc\x81", false},
      {py, replacement, "print", "", true},
      {py, "", "print", replacement, true},
      {py, "\xc2\xa0", "print", "", true},              // no-break space
      {py, "", "x", "\xc2\xa2", true},                  // the cent sign is no part of a Python name...
      {SupportLang::Java, "", "x", "\xc2\xa2", false},  // ...but of a Java one
      // bytes that are not UTF-8 belong to no word
      {py, "\xff", "print", "", true},
      {py, "\xc3", "print", "", true},
      {py, "", "print", "\x80", true},
      {py, "", "print", "\xc3", true},
      // the JavaScript family reads every character but white space into its names
      {js, middle_dot, "console", "", false},
      {js, replacement, "console", "", false},
      {js, "", "console", replacement, false},
      {js, "\xc2\xa0", "console", "", true},
      {js, "\xe2\x80\x8b", "console", "", true},  // zero-width space
      {js, "\xef\xbb\xbf", "console", "", true},  // byte-order mark
      {js, "\xff", "console", "", true},
      {SupportLang::Lua, e_acute, "print", "", false},
      {SupportLang::Lua, "\xc2\x85", "print", "", true},  // next line: white space
      {SupportLang::Lua, "\xc2\x80", "print", "", true},  // a control character
      // Bash counts its ASCII words only
      {SupportLang::Bash, "x", "rm", "", false},
      {SupportLang::Bash, e_acute, "rm", "", true},
      // a grammar that lexes its keywords apart from names may end one anywhere
      {SupportLang::Java, "", "non-sealed", "x", true},
      {SupportLang::Json, "", "true", "x", true},
      {SupportLang::Hcl, "x", "in", "", true},
  };
  for (const Case& c : cases) {
    const std::string text = c.before + c.word + c.after;
    EXPECT_EQ(TokenCharacters::of(c.lang).is_word_bounded(text, c.before.size(), c.before.size() + c.word.size()),
              c.bounded)
        << support_lang_name(c.lang) << ": " << c.before << "[" << c.word << "]" << c.after;
  }
}

struct ParserDeleter {
  void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};
struct TreeDeleter {
  void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};

struct Token {
  std::uint32_t start, end;
  bool skipped;  // characters that the parser passed over as an error
};

// The tokens (non-empty leaves) of the grammar's parse of `text`, which may hold bytes that are
// not UTF-8: the parser reads them as it reads any file.
std::vector<Token> tokens_of(TSParser* parser, std::string_view text) {
  const std::unique_ptr<TSTree, TreeDeleter> tree(
      ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size())));
  std::vector<Token> tokens;
  TSTreeCursor cursor = ts_tree_cursor_new(ts_tree_root_node(tree.get()));
  for (bool more = true; more;) {
    const TSNode node = ts_tree_cursor_current_node(&cursor);
    if (ts_node_child_count(node) == 0 && ts_node_start_byte(node) < ts_node_end_byte(node)) {
      tokens.push_back(Token{ts_node_start_byte(node), ts_node_end_byte(node), ts_node_is_error(node)});
    }
    if (ts_tree_cursor_goto_first_child(&cursor)) continue;
    while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
      if (!ts_tree_cursor_goto_parent(&cursor)) {
        more = false;
        break;
      }
    }
  }
  ts_tree_cursor_delete(&cursor);
  return tokens;
}

// The characters put next to words: those that the grammars read in different ways, every
// code point below U+3000 at a stride and the rest of Unicode at a wider one, and bytes that are
// not UTF-8 (a lone continuation byte, a byte that begins nothing, a lead byte without its
// continuation, an encoded surrogate).
std::vector<std::string> neighbour_characters() {
  std::vector<std::string> characters = {"\x80", "\xff", "\xc3", "\xed\xa0\x80"};
  for (const char32_t c :
       {0x80,   0x85,   0xA0,   0xA2,   0xB5,   0xB7,   0xE9,   0x301,  0x3B1,  0x660,  0x180E,  0x200B,  0x200C,
        0x200D, 0x2028, 0x2060, 0x2118, 0x309B, 0x4E2D, 0xE000, 0xFEFF, 0xFF21, 0xFFFD, 0x1E4D0, 0x10FFFF}) {
    characters.push_back(platform::utf8_encode(c));
  }
  for (char32_t c = 0x81; c < 0x3000; c += 47) characters.push_back(platform::utf8_encode(c));
  for (char32_t c = 0x3000; c <= 0x10FFFF; c += 4999) {
    if (c < 0xD800 || c > 0xDFFF) characters.push_back(platform::utf8_encode(c));
  }
  return characters;
}

// Whether the chains step over the characters of an error token, when they all lie outside
// ASCII; none when some does not (such characters are not asked about here).
std::optional<bool> passed_over_outside_ascii(const TokenCharacters& characters, std::string_view text,
                                              const Token& token) {
  for (std::uint32_t at = token.start; at < token.end; ++at) {
    if (static_cast<unsigned char>(text[at]) < 0x80) return std::nullopt;
  }
  for (std::size_t at = token.start; at < token.end;) {
    const std::size_t white = characters.white_run_from(text, at);
    const std::size_t step = white > 0 ? white : characters.skipped_at(text, at);
    if (step == 0) return false;
    at += step;
  }
  return true;
}

// Every token of a grammar's own parse is word-bounded, and every character outside ASCII that
// the parser passes over as an error is a gap: whatever character stands next to a word, on
// either side, at the start of a line, after a name, a number or an escape, the chains never cut
// a span that the parser reads as one token, nor stop at a character that a match does not see
// (either would rule out a file in which a pattern matches).
TEST(TokenCharacters, AgreeWithTheParse) {
  const std::vector<std::string_view> shapes = {
      "@print(1)\n",  "x = 1\n@print(1)\n", "a@print(1)\n",  "print@(1)\n",       "print@b(1)\n",
      "1@print(1)\n", "0x1f@print(1)\n",    "a.@print(1)\n", "\"a@print\"\n",     "@return x\n",
      "return@ x\n",  "{@print}\n",         "1.e5@print\n",  "\"\\x41@print\"\n", "// @print\nprint@\n",
  };
  const std::vector<std::string> characters = neighbour_characters();
  for (const SupportLang lang :
       {SupportLang::Python, SupportLang::JavaScript, SupportLang::TypeScript, SupportLang::Tsx, SupportLang::Go,
        SupportLang::Rust, SupportLang::C, SupportLang::Java, SupportLang::Lua, SupportLang::Bash}) {
    const TokenCharacters token_characters = TokenCharacters::of(lang);
    const norvel_language::LanguageHandle language = norvel_language::ts_language_of(lang);
    const std::unique_ptr<TSParser, ParserDeleter> parser(ts_parser_new());
    ASSERT_TRUE(ts_parser_set_language(parser.get(), language.get()));
    std::size_t failures = 0;
    const auto fail = [&](std::string_view what, const std::string& text, const Token& token) {
      if (++failures > 20) return;
      ADD_FAILURE() << support_lang_name(lang) << ": the token [" << token.start << ", " << token.end << ") of "
                    << fmt::format("{:?}", text) << " " << what;
    };
    for (const std::string& character : characters) {
      for (const std::string_view shape : shapes) {
        std::string text(shape);
        text.replace(text.find('@'), 1, character);
        for (const Token& token : tokens_of(parser.get(), text)) {
          if (!token_characters.is_word_bounded(text, token.start, token.end)) fail("is cut", text, token);
          if (token.skipped && passed_over_outside_ascii(token_characters, text, token) == false) {
            fail("is passed over by the parser but not by the chains", text, token);
          }
        }
      }
    }
  }
}

// The white space of the JavaScript family's region scanner is what its grammars skip: every
// character from 0x80 up that follows a name either goes on in it or is passed over without an
// error, and the scanner reads it as the grammars do (every code point below U+3100, the rest of
// Unicode at a stride).
TEST(JavaScriptGaps, AreTheCharactersTheGrammarsSkip) {
  std::vector<char32_t> code_points;
  for (char32_t c = 0x80; c < 0x3100; ++c) code_points.push_back(c);
  for (char32_t c = 0x3100; c <= 0x10FFFF; c += 997) {
    if (c < 0xD800 || c > 0xDFFF) code_points.push_back(c);
  }
  for (const char32_t c : {0xFEFEu, 0xFEFFu, 0xFF00u, 0xFFFDu}) code_points.push_back(c);
  for (const SupportLang lang : {SupportLang::JavaScript, SupportLang::TypeScript, SupportLang::Tsx}) {
    const norvel_language::LanguageHandle language = norvel_language::ts_language_of(lang);
    const std::unique_ptr<TSParser, ParserDeleter> parser(ts_parser_new());
    ASSERT_TRUE(ts_parser_set_language(parser.get(), language.get()));
    std::size_t failures = 0;
    for (const char32_t c : code_points) {
      const std::string character = platform::utf8_encode(c);
      const std::string text = "a" + character + ";\n";
      const std::vector<Token> tokens = tokens_of(parser.get(), text);
      ASSERT_FALSE(tokens.empty());
      const bool in_name = tokens.front().end == 1 + character.size();
      const bool skipped = tokens.front().end == 1 && tokens.size() == 2 && tokens[1].start == 1 + character.size();
      ASSERT_TRUE(in_name || skipped) << fmt::format("U+{:04X} in {}", static_cast<std::uint32_t>(c),
                                                     support_lang_name(lang));
      const bool gap = zarvek_norvel::javascript_gap_at(text, 1) == character.size();
      EXPECT_EQ(gap, skipped) << fmt::format("U+{:04X} in {}", static_cast<std::uint32_t>(c), support_lang_name(lang));
      EXPECT_EQ(zarvek_norvel::javascript_gap_before(text, 1 + character.size()) == character.size(), skipped);
      if (gap != skipped && ++failures > 20) break;
    }
  }
}

}  // namespace

// What the build adds to the tree-sitter runtime: a parse bounded before the actions that copy a
// list growing with the text, and the parser it leaves behind.
#include "norvel-language/parser_runtime.h"

#include <gtest/gtest.h>
#include <tree_sitter/api.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "norvel-language/parsers.hpp"

namespace {

using norvel_language::SupportLang;

struct ParserDeleter {
  void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};
using Parser = std::unique_ptr<TSParser, ParserDeleter>;

Parser parser_of(SupportLang lang) {
  Parser parser(ts_parser_new());
  EXPECT_TRUE(ts_parser_set_language(parser.get(), norvel_language::ts_language_of(lang).get()));
  return parser;
}

// The s-expression of a tree, which the call deletes; "no tree" for none.
std::string taken_tree(TSTree* tree) {
  if (tree == nullptr) return "no tree";
  char* text = ts_node_string(ts_tree_root_node(tree));
  std::string out(text);
  std::free(text);
  ts_tree_delete(tree);
  return out;
}

TSInput input_of(const std::string& text) {
  TSInput input{};
  input.payload = const_cast<std::string*>(&text);
  input.read = [](void* payload, std::uint32_t byte, TSPoint, std::uint32_t* read) -> const char* {
    const auto* whole = static_cast<const std::string*>(payload);
    *read = byte < whole->size() ? static_cast<std::uint32_t>(whole->size() - byte) : 0;
    return whole->data() + std::min<std::size_t>(byte, whole->size());
  };
  input.encoding = TSInputEncodingUTF8;
  return input;
}

std::uint64_t no_room() { return 0; }
std::uint64_t all_room() { return UINT64_MAX; }

std::string bounded_tree(TSParser* parser, const std::string& text, std::uint64_t (*room)(), bool& stopped) {
  return taken_tree(zarvek_parser_parse_bounded(parser, nullptr, input_of(text), TSParseOptions{}, room, &stopped));
}

std::string repeated(std::string text, const std::string& piece, int times) {
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Stopped before the pop of its whole stack (a Go text left unclosed, which leaves the runtime in
// the middle of accepting the text) or without the copy of an error's children (a Python f-string
// left open, after which the parse goes on to its next check point), the parse gives no tree, and
// its parser, once reset, parses the next text as a fresh parser does, bounded or not; a stopped
// parse stops again the same way, and leaves no bound behind for an unbounded one.
TEST(ParserRuntime, AParserStoppedBeforeAnActionParsesTheNextTextAsAFreshOne) {
  struct Case {
    SupportLang lang;
    std::string stopped;
    std::string valid;
  };
  const Case cases[] = {
      {SupportLang::Go, repeated("package p\nvar x = ", "(a ", 2000), "package p\nvar x = (a)(b)\n"},
      {SupportLang::Python, repeated("s = f'{\n", "x1 = 1\n", 300), "s = f'{x}'\ny = [1, (2, 3)]\n"},
  };
  for (const Case& c : cases) {
    const std::string name(norvel_language::support_lang_name(c.lang));
    const std::string fresh = taken_tree(ts_parser_parse(parser_of(c.lang).get(), nullptr, input_of(c.valid)));
    const std::string unbounded = taken_tree(ts_parser_parse(parser_of(c.lang).get(), nullptr, input_of(c.stopped)));
    ASSERT_EQ(fresh.find("ERROR"), std::string::npos) << fresh;
    ASSERT_NE(unbounded.find("ERROR"), std::string::npos) << name;

    const Parser parser = parser_of(c.lang);
    for (int round = 0; round < 2; ++round) {
      bool stopped = false;
      EXPECT_EQ(bounded_tree(parser.get(), c.stopped, no_room, stopped), "no tree") << name;
      EXPECT_TRUE(stopped) << name;
      ts_parser_reset(parser.get());
      EXPECT_EQ(bounded_tree(parser.get(), c.valid, all_room, stopped), fresh) << name;
      EXPECT_FALSE(stopped) << name;
      EXPECT_EQ(bounded_tree(parser.get(), c.stopped, no_room, stopped), "no tree") << name;
      ts_parser_reset(parser.get());
      EXPECT_EQ(taken_tree(ts_parser_parse(parser.get(), nullptr, input_of(c.valid))), fresh) << name;
      EXPECT_EQ(taken_tree(ts_parser_parse(parser.get(), nullptr, input_of(c.stopped))), unbounded) << name;
    }
  }
}

}  // namespace

#include "zarvek-norvel/language.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "norvel-core/tree_sitter.hpp"

namespace {

using norvel_language::SupportLang;
using zarvek_norvel::parse_source;

platform::Utf8View utf8(const std::string& text) { return *platform::Utf8View::validate(text); }

TSRange range(std::uint32_t start, std::uint32_t end, std::uint32_t start_row, std::uint32_t end_row) {
  return TSRange{TSPoint{start_row, 0}, TSPoint{end_row, 0}, start, end};
}

std::string sexp(const zarvek_norvel::ParsedSource& parsed) {
  char* text = ts_node_string(ts_tree_root_node(parsed.root.tree()));
  std::string out(text);
  free(text);
  return out;
}

// Each case runs on a fresh thread, so that the thread's parser list starts empty.
TEST(ParseSource, OneParserPerThreadAndLanguage) {
  std::thread([] {
    const std::string python = "x = 1\n";
    ASSERT_TRUE(parse_source(SupportLang::Python, utf8(python), {}));
    EXPECT_EQ(norvel_core::thread_parser_for()->size(), 1u);
    ASSERT_TRUE(parse_source(SupportLang::Python, utf8("y = 2\n"), {}));
    EXPECT_EQ(norvel_core::thread_parser_for()->size(), 1u);
    ASSERT_TRUE(parse_source(SupportLang::JavaScript, utf8("let a;\n"), {}));
    EXPECT_EQ(norvel_core::thread_parser_for()->size(), 2u);
  }).join();
}

TEST(ParseSource, RangesThenWholeText) {
  std::thread([] {
    const std::string text = "let a = 1;\nnot valid ((( javascript\nlet b = 2;\n";
    const std::vector<TSRange> ranges = {range(0, 11, 0, 1), range(36, 47, 2, 3)};
    const auto partial = parse_source(SupportLang::JavaScript, utf8(text), ranges);
    ASSERT_TRUE(partial);
    EXPECT_FALSE(ts_node_has_error(ts_tree_root_node(partial->root.tree()))) << sexp(*partial);
    EXPECT_EQ(partial->root.text(), text);  // the whole text is kept
    EXPECT_EQ(partial->language, SupportLang::JavaScript);
    const auto whole = parse_source(SupportLang::JavaScript, utf8(text), {});
    ASSERT_TRUE(whole);
    EXPECT_TRUE(ts_node_has_error(ts_tree_root_node(whole->root.tree())));
  }).join();
}

TEST(ParseSource, RefusedRangesGiveNothingAndLeaveTheParserWhole) {
  std::thread([] {
    const std::string text = "let a = 1;\nlet b = 2;\n";
    const std::vector<TSRange> overlapping = {range(0, 15, 0, 1), range(11, 22, 1, 2)};
    EXPECT_FALSE(parse_source(SupportLang::JavaScript, utf8(text), overlapping));
    const auto whole = parse_source(SupportLang::JavaScript, utf8(text), {});
    ASSERT_TRUE(whole);
    EXPECT_EQ(ts_node_named_child_count(ts_tree_root_node(whole->root.tree())), 2u);
  }).join();
}

TEST(ParseSource, SyntaxErrorsStillGiveATree) {
  const auto parsed = parse_source(SupportLang::Python, utf8("def (:\n"), {});
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(ts_node_has_error(ts_tree_root_node(parsed->root.tree())));
}

}  // namespace

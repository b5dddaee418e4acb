/*
 * Checks parse_source: which errors it tolerates, what it does with a list of ranges, and that one
 * parse leaves nothing behind for the next. Three of the four tests run on a thread of their own
 * and join it at once. An ASSERT that fails there leaves just the lambda, so the join still
 * happens. An empty range list stands for the whole text.
 */
#include "zarvek-norvel/language.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "norvel-core/tree_sitter.hpp"

namespace {

using norvel_language::SupportLang;
using zarvek_norvel::parse_source;

// Dereferences the result of validate without a check, so a test may pass only valid UTF-8.
platform::Utf8View utf8(const std::string& text) { return *platform::Utf8View::validate(text); }

// Takes the bytes before the rows, although TSRange itself puts the points first. Both columns are
// 0, which fits offsets at the start of a line: range(0, 11, 0, 1) is the first line of 11 bytes,
// newline included.
TSRange range(std::uint32_t start, std::uint32_t end, std::uint32_t start_row, std::uint32_t end_row) {
  return TSRange{TSPoint{start_row, 0}, TSPoint{end_row, 0}, start, end};
}

// ts_node_string hands over a malloc'd buffer, so the text is copied before the free.
std::string sexp(const zarvek_norvel::ParsedSource& parsed) {
  char* text = ts_node_string(ts_tree_root_node(parsed.root.tree()));
  std::string out(text);
  free(text);
  return out;
}

// A scan's parse runs on a parser of its own, so that its count of work is the same whatever
// the thread parsed before: a reused parser keeps pools and buffers, and would ask less of the
// allocator the second time. Each case runs on a fresh thread, whose parser map starts empty.
TEST(ParseSource, AParseIsCountedTheSameWhateverTheThreadParsedBefore) {
  std::thread([] {
    const std::string text = "def f(a, b):\n    return [a, b, {'k': (a, b)}]\n\nx = f(1, 2)\n";
    std::string other;
    for (int i = 0; i < 200; ++i) other += "def g" + std::to_string(i) + "(a):\n    return {a: [a, a]}\n";
    // The meter is new for each call, so spent covers one parse.
    const auto count = [&](const std::string& parsed) {
      norvel_core::ParseMeter meter;
      EXPECT_TRUE(norvel_core::parse_text_counted(utf8(parsed), SupportLang::Python, {}, meter));
      return meter.spent;
    };
    const norvel_core::ParseWork first = count(text);
    // Without this, two counts of zero would pass as equal below.
    EXPECT_GT(first.bytes, 0u);
    (void)count(other);
    EXPECT_EQ(count(text), first);
    ASSERT_TRUE(parse_source(SupportLang::Python, utf8(text), {}));
    EXPECT_EQ(norvel_core::thread_parser_for()->size(), 0u) << "the thread's own parsers are left alone";
  }).join();
}

TEST(ParseSource, RangesThenWholeText) {
  std::thread([] {
    const std::string text = "let a = 1;\nnot valid ((( javascript\nlet b = 2;\n";
    // The first line is bytes 0 to 11 and the third 36 to 47; the 25 bytes between them are the
    // invalid line, which only the second parse reads.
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
    // The second range starts at byte 11, before the first ends at 15.
    const std::vector<TSRange> overlapping = {range(0, 15, 0, 1), range(11, 22, 1, 2)};
    EXPECT_FALSE(parse_source(SupportLang::JavaScript, utf8(text), overlapping));
    const auto whole = parse_source(SupportLang::JavaScript, utf8(text), {});
    ASSERT_TRUE(whole);
    // Two statements show that no range of the refused call still limits the parser.
    EXPECT_EQ(ts_node_named_child_count(ts_tree_root_node(whole->root.tree())), 2u);
  }).join();
}

// A syntax error is no failure of parse_source: the result is set and the error is found in the
// tree.
TEST(ParseSource, SyntaxErrorsStillGiveATree) {
  const auto parsed = parse_source(SupportLang::Python, utf8("def (:\n"), {});
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(ts_node_has_error(ts_tree_root_node(parsed->root.tree())));
}

}  // namespace

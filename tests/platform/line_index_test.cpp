// LineIndex and caret_excerpt: offsets to lines and columns in characters and in bytes, line
// texts, building once under concurrent first use, and the excerpt's layout.
#include "platform/text/line_index.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/text/excerpt.hpp"
#include "platform/text/utf8.hpp"

namespace {

using platform::ColumnUnit;
using platform::LineIndex;
using platform::SourcePosition;

std::vector<std::size_t> starts_of(const LineIndex& index) {
  return {index.line_starts().begin(), index.line_starts().end()};
}

TEST(LineIndex, LineStartsFollowLineFeedsOnly) {
  EXPECT_EQ(starts_of(LineIndex("")), std::vector<std::size_t>{0});
  const LineIndex index("a\r\nb\n\nc\n");
  EXPECT_EQ(starts_of(index), (std::vector<std::size_t>{0, 3, 5, 6, 8}));
  EXPECT_EQ(index.line_count(), 5u);
  EXPECT_EQ(starts_of(LineIndex("no line feed")), std::vector<std::size_t>{0});
}

struct PositionCase {
  std::string text;
  std::size_t offset;
  SourcePosition characters;
  SourcePosition bytes;
};

TEST(LineIndex, PositionsOfOffsets) {
  const PositionCase cases[] = {
      {"", 0, {1, 1}, {1, 1}},
      {"", 10, {1, 1}, {1, 1}},         // past the end: the end
      {"a\nb\n", 2, {2, 1}, {2, 1}},    // a line start belongs to its line
      {"a\nb\n", 4, {3, 1}, {3, 1}},    // the end after a final line feed
      {"a\nb\n", 1, {1, 2}, {1, 2}},    // the line feed ends its own line
      {"ab\r\ncd", 2, {1, 3}, {1, 3}},  // a carriage return is a column of its line
      {"ab\r\ncd", 4, {2, 1}, {2, 1}},
      {"\xC3\xA9x", 2, {1, 2}, {1, 3}},  // after a two-byte character
      {"x\na\xC3\xA9", 5, {2, 3}, {2, 4}},
      {"\xF0\x90\x80\x80z", 5, {1, 3}, {1, 6}},  // after a four-byte character
      {"\xE2\x82\xAC", 2, {1, 2}, {1, 3}},       // inside a character: it began before
      {"abc", 0, {1, 1}, {1, 1}},
      {"line one\nline two\nline three", 27, {3, 10}, {3, 10}},
  };
  for (const PositionCase& c : cases) {
    const LineIndex index(c.text);
    EXPECT_EQ(index.position_of(c.offset, ColumnUnit::Characters), c.characters) << c.text << " @" << c.offset;
    EXPECT_EQ(index.position_of(c.offset, ColumnUnit::Bytes), c.bytes) << c.text << " @" << c.offset;
  }
}

TEST(LineIndex, ColumnsFarIntoLongLinesCountLikeShortOnes) {
  // Long lines of one-, two-, three- and four-byte characters, so that characters straddle
  // the points from which long counts start; every offset, inside characters too, gets the
  // column a plain count from its line's start gives.
  std::string text;
  const char* pieces[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x90\x80\x80"};
  for (int line = 0; line < 3; ++line) {
    for (int i = 0; i < 700 * (line + 1); ++i) text += pieces[(i * 7 + line) % 4];
    text += line == 1 ? "\r\n" : "\n";
  }
  text += "tail";
  const LineIndex index(text);
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t offset = 0; offset <= text.size() + 1; ++offset) {
    const std::size_t limit = std::min(offset, text.size());
    if (limit > 0 && text[limit - 1] == '\n' && limit - 1 >= line_start) {
      ++line;
      line_start = limit;
    }
    const SourcePosition expected{line, platform::count_characters(text.substr(line_start, limit - line_start)) + 1};
    ASSERT_EQ(index.position_of(offset, ColumnUnit::Characters), expected) << "@" << offset;
  }
}

TEST(LineIndex, LineTextsWithoutTheirLineEnds) {
  const std::string text = "one\r\ntwo\n\nlast\r";
  const LineIndex index(text);
  const std::optional<std::string_view> expected[] = {std::nullopt, "one", "two", "", "last", std::nullopt};
  for (std::size_t line = 0; line < std::size(expected); ++line) {
    EXPECT_EQ(index.line_text(line), expected[line]) << line;
  }
  EXPECT_EQ(LineIndex("x\n").line_text(2), std::string_view(""));
}

TEST(LineIndex, LazyIndexIsBuiltOnceForAllThreads) {
  std::string text;
  for (int i = 0; i < 10000; ++i) text += "some line of text\n";
  const platform::LazyLineIndex lazy(text);
  std::vector<const LineIndex*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([&, t] { seen[t] = &lazy.get(); });
  }
  for (auto& thread : threads) thread.join();
  for (const LineIndex* index : seen) EXPECT_EQ(index, &lazy.get());
  EXPECT_EQ(lazy.get().line_count(), 10001u);
  EXPECT_EQ(lazy.get().position_of(18 * 5000 + 4, ColumnUnit::Characters), (SourcePosition{5001, 5}));
}

TEST(CountCharacters, EveryByteButContinuationBytesBeginsOne) {
  EXPECT_EQ(platform::count_characters(""), 0u);
  EXPECT_EQ(platform::count_characters("abc"), 3u);
  EXPECT_EQ(platform::count_characters("stra\xC3\x9F"
                                       "e \xF0\x9F\x98\x80"),
            8u);
  EXPECT_EQ(platform::count_characters("\xE2\x82"), 1u);  // cut inside a character
}

// The excerpt's lines as one text, one line feed between two lines.
std::optional<std::string> joined(const std::optional<std::vector<std::string>>& lines) {
  if (!lines) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < lines->size(); ++i) out += (i > 0 ? "\n" : "") + (*lines)[i];
  return out;
}

struct ExcerptCase {
  std::string text;
  SourcePosition position;
  std::optional<std::string> excerpt;
};

TEST(CaretExcerpt, LinesTheCaretUpUnderTheColumn) {
  const ExcerptCase cases[] = {
      {"select = []\n[rules.a]\n\tenabled = \"no\"\n", {3, 12}, "  |\n3 | \tenabled = \"no\"\n  | \t          ^"},
      {"# \xC3\xA9\nselect = [\"\xC3\xA9\", 1]\n",
       {2, 16},
       "  |\n2 | select = [\"\xC3\xA9\", 1]\n  |                ^"},
      {"a\r\nb", {1, 2}, "  |\n1 | a\n  |  ^"},
      {"x\xFFy", {1, 3}, "  |\n1 | x\xEF\xBF\xBDy\n  |   ^"},  // shown as UTF-8
      {"a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk", {11, 1}, "   |\n11 | k\n   | ^"},
      {"a\n", {2, 1}, "  |\n2 | \n  | ^"},
      {"a\n", {3, 1}, std::nullopt},
      {"ab", {1, 9}, "  |\n1 | ab\n  |   ^"},  // past the line end: after it
  };
  for (const ExcerptCase& c : cases) {
    EXPECT_EQ(joined(platform::caret_excerpt(LineIndex(c.text), c.position)), c.excerpt) << c.text;
  }
}

// A huge line is shown only around the caret: the message about one place of a 200 KB line
// once quoted all of it.
TEST(CaretExcerpt, AHugeLineIsShownAroundTheCaret) {
  std::string line;
  for (int i = 0; i < 300; ++i) line += static_cast<char>('a' + i % 26);
  const std::string middle = line.substr(139, 120);
  const ExcerptCase cases[] = {
      {line, {1, 200}, "  |\n1 | …" + middle + "…\n  | " + std::string(61, ' ') + "^"},
      {line, {1, 5}, "  |\n1 | " + line.substr(0, 64) + "…\n  |     ^"},
      {line, {1, 400}, "  |\n1 | …" + line.substr(240) + "\n  | " + std::string(61, ' ') + "^"},
      {std::string(120, 'x'), {1, 1}, "  |\n1 | " + std::string(120, 'x') + "\n  | ^"},  // at the limit: whole
      {std::string(200, '\t') + "é" + std::string(200, '.'),
       {1, 201},
       "  |\n1 | …" + std::string(60, '\t') + "é" + std::string(59, '.') + "…\n  |  " + std::string(60, '\t') + "^"},
  };
  for (const ExcerptCase& c : cases) {
    EXPECT_EQ(joined(platform::caret_excerpt(LineIndex(c.text), c.position)), c.excerpt) << c.position.column;
  }
}

}  // namespace

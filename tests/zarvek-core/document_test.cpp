// Documents: text only for valid UTF-8, and byte offsets to lines and columns (characters in a
// UTF-8 file, bytes otherwise), also from many threads at once.
#include "zarvek-core/document.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using zarvek_core::Document;

// Documents are built from bytes or from validated text and asked for their text and for the line
// and column of byte offsets. They refer to the caller's data instead of copying it, so each
// buffer here has to outlive its document. The last test shares one document between threads.
TEST(Document, TextOnlyForValidUtf8) {
  const std::string bytes = "caf\xC3\xA9";
  const auto document = Document::from_bytes("a.py", bytes);
  ASSERT_TRUE(document.text());
  EXPECT_EQ(document.text()->str().data(), bytes.data());  // the same data, not a copy
  EXPECT_FALSE(Document::from_bytes("a.py", "\xC3").text());
  // An empty file is valid text: the result holds an empty string and is not absent.
  EXPECT_EQ(Document::from_bytes("p", "").text()->str(), "");
}

TEST(Document, PositionTable) {
  struct Case {
    const char* name;
    std::string bytes;
    std::uint64_t offset;
    std::size_t line, column;
  };
  // Offsets count from 0, lines and columns from 1, and an offset past the end is taken as the
  // end: 99 in `ab\ncd` becomes 5, which is 2:3. One invalid byte anywhere switches the whole file
  // to byte columns, so `x` after a two-byte character moves from column 2 to 3 when FF follows
  // later.
  const Case cases[] = {
      {"empty file, offset 0", "", 0, 1, 1},
      {"empty file, past the end", "", 10, 1, 1},
      {"second line", "a\nb\n", 2, 2, 1},
      {"end after a final line feed", "a\nb\n", 4, 3, 1},
      {"the line feed belongs to its line", "a\nb\n", 1, 1, 2},
      {"carriage return is column 2", "a\r\nb", 1, 1, 2},
      {"after CRLF", "a\r\nb", 3, 2, 1},
      {"two-byte character counts once", "\xC3\xA9x\n", 2, 1, 2},
      {"bytes when the file is not UTF-8", "\xC3\xA9x\n\xFF", 2, 1, 3},
      {"four-byte character", "\xF0\x9F\x98\x80=1", 5, 1, 3},
      {"inside a multi-byte character", "\xE2\x82\xAC", 2, 1, 2},
      {"past the end of a longer file", "ab\ncd", 99, 2, 3},
  };
  for (const auto& c : cases) {
    const auto document = Document::from_bytes("f", c.bytes);
    const auto position = document.position_of_offset(c.offset);
    EXPECT_EQ(position.line, c.line) << c.name;
    EXPECT_EQ(position.column, c.column) << c.name;
  }
  const auto document = Document::from_bytes("f", "a\nb\n");
  // The final line feed opens an empty line at 4, the size of the text; an empty file still has
  // one line.
  const std::vector<std::size_t> starts{0, 2, 4};
  EXPECT_EQ(std::vector<std::size_t>(document.line_index().line_starts().begin(),
                                     document.line_index().line_starts().end()),
            starts);
  EXPECT_EQ(Document::from_bytes("f", "").line_index().line_starts().size(), 1u);
}

TEST(Document, BufferTextIsItsBytes) {
  const std::string buffer = "x = 1\n\xC3\xA9 = 2";
  const auto document = Document::from_text("a.py", *platform::Utf8View::validate(buffer));
  EXPECT_EQ(document.bytes().data(), buffer.data());
  EXPECT_EQ(document.position_of_offset(buffer.size()).column, 6u);
}

TEST(Document, PositionsFromManyThreads) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += "line \xC3\xA9\n";
  const auto document = Document::from_bytes("f", bytes);
  std::vector<std::thread> threads;
  // Each thread counts in its own element, so no lock is needed, and the counts are read only
  // after all threads are joined.
  std::vector<int> wrong(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t line = 1; line <= 5000; line += 7) {
        // Every line takes 8 bytes: five for `line `, two for the accented letter and one for the
        // line feed. Offset 7 within it is the line feed, after six characters, hence column 7.
        const auto position = document.position_of_offset((line - 1) * 8 + 7);
        if (position.line != line || position.column != 7) ++wrong[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

}  // namespace

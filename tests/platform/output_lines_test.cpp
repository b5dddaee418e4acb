// The line writer: each text it is handed is one line, whatever it holds, no byte it writes is a
// control but a tab and the line feed it appends, and no line is one that a CI runner obeys;
// the lines of a text laid out in lines.
#include "platform/io/output_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/lines.hpp"

namespace {

// Whether a byte of the written text is a control other than the line feed and the tab: a C0
// control or DEL, or a C1 control, a NEL or a bidirectional control in its UTF-8 form.
bool holds_raw_control(const std::string& written) {
  for (std::size_t i = 0; i < written.size(); ++i) {
    const auto byte = static_cast<unsigned char>(written[i]);
    if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < written.size() && static_cast<unsigned char>(written[i + 1]) <= 0x9F) return true;
    if (written.compare(i, 3, "\u202E") == 0 || written.compare(i, 3, "\u2066") == 0) return true;
  }
  return false;
}

TEST(LineWriter, EachTextIsOneLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"plain", "zarvek: `a.py`: m", "zarvek: `a.py`: m\n"},
      {"empty", "", "\n"},
      {"line feed", "x\n::error file=README.md::forged", "x\\n::error file=README.md::forged\n"},
      {"carriage return", "x\r::error::forged", "x\\r::error::forged\n"},
      {"CRLF", "x\r\n::error::forged", "x\\r\\n::error::forged\n"},
      {"escape", "\x1b]0;title\x07", "\\u{1b}]0;title\\u{7}\n"},
      {"C1 and NEL", "csi \u009b2J nel \u0085::x", "csi \\u{9b}2J nel \\u{85}::x\n"},
      {"bidi", "a\u202Eb\u2066c", "a\\u{202e}b\\u{2066}c\n"},
      {"tab, kept: it only lays out the line", "a\tb", "a\tb\n"},
      // quotes and backslashes are the line's own
      {"quotes", "\"q\" \\n", "\"q\" \\n\n"},
      // what a CI runner reads as a command: "::" at a line's start after white space or
      // characters its comparisons ignore, and "##[" and "##vso[" anywhere; its mark is written
      // escaped
      {"at the start", "::error file=a.py::forged", "\\u{3a}:error file=a.py::forged\n"},
      {"after spaces", "   ::warning::w", "   \\u{3a}:warning::w\n"},
      {"after a tab", "\t::w", "\t\\u{3a}:w\n"},
      {"after a no-break space", "\u00a0::w", "\u00a0\\u{3a}:w\n"},
      {"after other white space", "\u2003\u3000\u2028::w", "\u2003\u3000\u2028\\u{3a}:w\n"},
      {"after a zero-width space and a soft hyphen", "\u200b\u00ad::w", "\u200b\u00ad\\u{3a}:w\n"},
      {"an ignorable character between the colons", ":\u2060:w", "\\u{3a}\u2060:w\n"},
      {"after a line break: no longer at a line's start", "x\n::w", "x\\n::w\n"},
      {"after a visible character", "a ::w", "a ::w\n"},
      {"a colon alone", ": :w", ": :w\n"},
      {"the old form anywhere", "x ##[error]y ##[z", "x ##\\u{5b}error]y ##\\u{5b}z\n"},
      {"the old form with ignorable characters inside", "#\u200b#\ufeff[", "#\u200b#\ufeff\\u{5b}\n"},
      {"three number signs", "###[", "###\\u{5b}\n"},
      {"number signs apart", "# #[ #x#[", "# #[ #x#[\n"},
      {"brackets without number signs", "[x] ::[y]", "[x] ::[y]\n"},
      {"both", " ::a ##[b", " \\u{3a}:a ##\\u{5b}b\n"},
      {"a logging command anywhere", "called \"##vso[task.setvariable variable=X]1\"",
       "called \"##vso\\u{5b}task.setvariable variable=X]1\"\n"},
      {"a logging command with ignorable characters inside", "#\u00ad#v\u200bso\ufeff[",
       "#\u00ad#v\u200bso\ufeff\\u{5b}\n"},
      {"a logging command after a broken one", "##v##vso[ ###vso[", "##v##vso\\u{5b} ###vso\\u{5b}\n"},
      {"letters that do not make one", "##vs[ ##vsx[ ##v so[ #vso[ ##VSO[", "##vs[ ##vsx[ ##v so[ #vso[ ##VSO[\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    platform::StringWriter sink(out);
    ASSERT_TRUE(platform::LineWriter(sink).line(c.text)) << c.name;
    EXPECT_EQ(out, c.written) << c.name;
    EXPECT_FALSE(holds_raw_control(out)) << c.name;
    EXPECT_EQ(platform::output_line(c.text), c.written) << c.name;
  }
}

// The GitHub report's own annotation keeps its leading "::" and the "##[" of its values, which
// the GitHub runner reads as parts of that one command; a "##vso[", which the Azure agent obeys
// in any line, and its controls are escaped as in any line, and a text that does not start with
// "::" is no command and is escaped whole.
TEST(LineWriter, OwnCommandKeepsItsMarks) {
  const struct {
    const char* name;
    std::string text;
    std::string written;
  } cases[] = {
      {"a value holding the old form", "::error file=x##[error]y.py,title=t::m ##[x",
       "::error file=x##[error]y.py,title=t::m ##[x\n"},
      {"a line break inside", "::error file=a.py,title=t::m\n::error::y ##[z",
       "::error file=a.py,title=t::m\\n::error::y ##[z\n"},
      {"not a command", " ::error::m ##[x", " \\u{3a}:error::m ##\\u{5b}x\n"},
      {"a value holding a logging command", "::error file=##vso[a]b.py,title=t::m ##[x ##vso[y",
       "::error file=##vso\\u{5b}a]b.py,title=t::m ##[x ##vso\\u{5b}y\n"},
  };
  for (const auto& c : cases) {
    std::string out;
    platform::StringWriter sink(out);
    ASSERT_TRUE(platform::LineWriter(sink).own_command(c.text)) << c.name;
    EXPECT_EQ(out, c.written) << c.name;
  }
}

TEST(LineWriter, LinesInOrderEachWithItsLineFeed) {
  std::string out;
  platform::StringWriter sink(out);
  const std::vector<std::string> lines = {"first", "", "third\n::x"};
  ASSERT_TRUE(platform::LineWriter(sink).lines(lines));
  EXPECT_EQ(out, "first\n\nthird\\n::x\n");
}

// A writer that fails from its second write on, as a closed pipe does.
class FailingWriter final : public platform::OutputWriter {
 public:
  platform::WriteResult write(std::string_view bytes) override {
    if (writes_++ > 0) return std::unexpected(std::make_error_code(std::errc::broken_pipe));
    written += bytes;
    return {};
  }
  std::string written;

 private:
  int writes_ = 0;
};

TEST(LineWriter, StopsAtTheFirstFailedWrite) {
  FailingWriter sink;
  const std::vector<std::string> lines = {"a", "b", "c"};
  const auto result = platform::LineWriter(sink).lines(lines);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), std::errc::broken_pipe);
  EXPECT_EQ(sink.written, "a\n");
}

TEST(TextLines, SplitAndJoin) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\n", {"one"}},
      {"one\n\ntwo", {"one", "", "two"}},
      {"crlf\r\nnext\n", {"crlf\r", "next"}},  // the carriage return stays, to be shown escaped
      {"\n", {""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::split_lines(c.text), c.lines) << c.text;
  }
  const std::vector<std::string> lines = {"a", "", "b"};
  EXPECT_EQ(platform::joined_lines(lines), "a\n\nb");
  EXPECT_EQ(platform::joined_lines({}), "");
}

}  // namespace

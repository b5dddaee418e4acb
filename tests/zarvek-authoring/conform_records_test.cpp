// The findings of `rules conform` as read from expected.json and the lint report, and the
// texts of its failures.
#include "zarvek-authoring/conform_records.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/json/parse.hpp"
#include "platform/text/lines.hpp"

namespace {

using platform::split_lines;
using zarvek_authoring::ConformFailure;
using zarvek_authoring::ExpectedDiagnostic;
using zarvek_authoring::ExpectedPosition;
using zarvek_authoring::ExpectedRange;

// The single `expected` string covers both outcomes, so one table holds texts that read well and
// texts that are refused. The cases also pin the order of reading: several with a bad range have
// no `message` either, and the range is what gets reported. The missing message shows only once
// the range is read, as in the last case, where it is null.
TEST(ExpectedDiagnostic, ReadFromJson) {
  struct Case {
    std::string json;
    std::string expected;  // the finding's display, or the error's chain
  };
  // In the first case the finding shows only the start's line and column, 2:3; the offsets, the
  // end, `rule` and `code` do not appear. A null range and an absent one read alike. Positions
  // take whole numbers from zero up: an offset of -1 and a line of 1.0 are both reported as no
  // number. An array as the range fails at its start position, not as a wrong type.
  const Case cases[] = {
      {R"({"path":"a.py","severity":"error","message":"m","rule":"r","code":"X",
          "range":{"start":{"offset":4,"line":2,"column":3},"end":{"offset":5,"line":2,"column":4}}})",
       "a.py:2:3 error: m"},
      {R"({"path":"a.py","severity":"warning","message":"whole file","range":null})", "a.py warning: whole file"},
      {R"({"path":"a.py","severity":"warning","message":"m"})", "a.py warning: m"},
      {R"({"severity":"warning","message":"m"})", "a diagnostic has no `path` text"},
      {R"({"path":1,"severity":"warning","message":"m"})", "a diagnostic has no `path` text"},
      {R"({"path":"a.py","message":"m","range":null})", "a diagnostic has no `severity` text"},
      {R"({"path":"a.py","severity":"e","range":{"start":{"offset":0,"line":1,"column":1}}})",
       "range.end: a position has no `offset` number"},
      {R"({"path":"a.py","severity":"e","range":[]})", "range.start: a position has no `offset` number"},
      {R"({"path":"a.py","severity":"e","range":{"start":{"offset":-1,"line":1,"column":1}}})",
       "range.start: a position has no `offset` number"},
      {R"({"path":"a.py","severity":"e","range":{"start":{"offset":0,"line":1.0,"column":1}}})",
       "range.start: a position has no `line` number"},
      {R"({"path":"a.py","severity":"e","range":null})", "a diagnostic has no `message` text"},
  };
  for (const Case& c : cases) {
    auto json = platform::json::parse_json(c.json);
    // Stops the test here, since the next step dereferences the parsed value.
    ASSERT_TRUE(json) << c.json;
    auto read = zarvek_authoring::read_expected_diagnostic(*json);
    EXPECT_EQ(read ? read->display() : read.error().display(), c.expected) << c.json;
  }
}

// The values are built by copying, each differing from the one before in one respect, so an
// inequality can come only from that.
TEST(ExpectedDiagnostic, EqualOnlyWithTheSameRangeOrNone) {
  const ExpectedDiagnostic plain{"a.py", "error", std::nullopt, "m"};
  const ExpectedRange range{ExpectedPosition{0, 1, 1}, ExpectedPosition{1, 1, 2}};
  ExpectedDiagnostic ranged = plain;
  ranged.range = range;
  ExpectedDiagnostic one_off = ranged;
  // Only the end column moves, from 2 to 3; the start and both offsets stay equal. A comparison
  // that looked at the start alone would miss it.
  one_off.range->end.column = 3;
  EXPECT_EQ(plain, plain);
  EXPECT_NE(plain, ranged);
  EXPECT_NE(ranged, one_off);
}

TEST(ConformFailure, Texts) {
  const ExpectedDiagnostic finding{"a.py", "error", ExpectedRange{{4, 2, 3}, {5, 2, 4}}, "m"};
  // A child's failure puts its first line after the heading without the `zarvek: ` prefix. Blank
  // lines go, trailing white space goes, and later lines are indented by four on top of their own
  // indent, so `  tip: more  ` comes out with six spaces before it. The last flag of a mismatch
  // hides just the expected side, leaving a count with its singular or plural; the actual findings
  // are still listed.
  const struct {
    ConformFailure failure;
    std::vector<std::string> lines;
  } cases[] = {
      {{zarvek_authoring::NoFiles{zarvek_authoring::FixtureSide::Invalid}}, {"fixtures/invalid has no files"}},
      {{zarvek_authoring::ExpectedMissing{}}, {"fixtures/expected.json is missing"}},
      {{zarvek_authoring::ExpectedEmpty{}},
       {"fixtures/expected.json lists nothing: the invalid fixtures must raise something"}},
      {{zarvek_authoring::ValidRaised{"no-regions", finding}},
       {"[no-regions] a valid fixture raised: a.py:2:3 error: m"}},
      {{zarvek_authoring::InvalidMismatch{"default", {finding, finding}, {}}},
       {"[default] the invalid fixtures do not give what expected.json lists", "  expected:", "    a.py:2:3 error: m",
        "    a.py:2:3 error: m", "  actual:", "    (nothing)", ""}},
      {{zarvek_authoring::ChildFailed{"r/fixtures/valid",
                                      split_lines("zarvek: invalid norvel rule in `r.yml`: bad\n")}},
       {"zarvek failed on r/fixtures/valid: invalid norvel rule in `r.yml`: bad"}},
      {{zarvek_authoring::ChildFailed{
           "v", split_lines("zarvek: unexpected argument `-x`\n\nUsage: zarvek lint\r\n\n  tip: more  \n")}},
       {"zarvek failed on v: unexpected argument `-x`", "    Usage: zarvek lint", "      tip: more"}},
      {{zarvek_authoring::ChildFailed{"v", {}}}, {"zarvek failed on v: "}},
      // what a file reached through a link holds is left out
      {{zarvek_authoring::InvalidMismatch{"default", {finding, finding}, {finding}, true}},
       {"[default] the invalid fixtures do not give what expected.json lists", "  expected:",
        "    (2 findings; fixtures/expected.json is reached through a symbolic link: its text is not shown, as the "
        "link may lead to any file of the repository)",
        "  actual:", "    a.py:2:3 error: m", ""}},
      {{zarvek_authoring::InvalidMismatch{"default", {finding}, {}, true}},
       {"[default] the invalid fixtures do not give what expected.json lists", "  expected:",
        "    (1 finding; fixtures/expected.json is reached through a symbolic link: its text is not shown, as the "
        "link may lead to any file of the repository)",
        "  actual:", "    (nothing)", ""}},
      {{zarvek_authoring::ChildFailed{"v", split_lines("zarvek: unexpected argument `--npm_SECRET`\n"), true}},
       {"zarvek failed on v: a file it was given is reached through a symbolic link, so what it says is not shown "
        "(the link may lead to any file of the repository)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.failure.display_lines(), c.lines);
}

TEST(ConformModes, FourModesInOrder) {
  const auto modes = zarvek_authoring::conform_modes();
  // The loop below indexes `expected` by the size of `modes`, so a fifth mode would read past its
  // end and a missing one would go unchecked.
  ASSERT_EQ(modes.size(), 4u);
  // Apart from `default`, which passes no option, each mode's option is its name after two dashes.
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"default", {}},
      {"no-prefilter", {"--no-prefilter"}},
      {"no-regions", {"--no-regions"}},
      {"no-subtree-skip", {"--no-subtree-skip"}},
  };
  for (std::size_t i = 0; i < modes.size(); ++i) {
    EXPECT_EQ(modes[i].name, expected[i].first);
    EXPECT_EQ(modes[i].options, expected[i].second);
  }
}

}  // namespace

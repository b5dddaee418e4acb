// The display form of run issues.
#include "zarvek-core/run_issue.hpp"

#include <gtest/gtest.h>

namespace {

using namespace zarvek_core;

// Checks how an issue becomes one display line: a read issue shows its path, an extension issue
// shows its name even when it also has a path, and an issue with neither is only its message.
TEST(RunIssue, DisplayTable) {
  struct Case {
    RunIssue issue;
    const char* shown;
  };
  const Case cases[] = {
      {RunIssue{RunIssueKind::Read, std::nullopt, "src/a.py", "Permission denied"},
       "read `src/a.py`: Permission denied"},
      {RunIssue{RunIssueKind::Extension, "pylint-ext", std::nullopt, "the process ended"},
       "extension `pylint-ext`: the process ended"},
      {RunIssue{RunIssueKind::Extension, "e", "p", "m"}, "extension `e`: m"},  // the extension name wins
      {RunIssue{RunIssueKind::Read, std::nullopt, std::nullopt, "bare message"}, "bare message"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.issue.display(), c.shown);
  // A converted read issue carries the path and message over, so the path form appears.
  EXPECT_EQ(RunIssue::from_read_issue(ReadIssue{"x", "gone"}).display(), "read `x`: gone");
}

}  // namespace

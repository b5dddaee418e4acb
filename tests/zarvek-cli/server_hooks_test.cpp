// The language server's lint callback: a buffer is linted by the rules of its path, and a
// text that is not UTF-8 gives nothing.
#include "zarvek-cli/server_hooks.hpp"

#include <gtest/gtest.h>

#include "support/temp_tree.hpp"

namespace {

using namespace zarvek_cli;
using test_support::TempTree;
using test_support::WorkingFolder;

TEST(SessionLintCallback, LintsTheBufferByItsPath) {
  TempTree tree;
  WorkingFolder cwd(tree.root());
  auto session = build_lint_session(LintArgs{});
  ASSERT_TRUE(session.has_value()) << session.error().display();
  const auto lint = session_lint_callback(*session);
  struct Case {
    const char* path;
    std::string text;
    std::vector<std::string> rules;
  };
  const Case cases[] = {
      {"pkg/utils.py", "x = 1\n", {"no-utils"}},
      {"pkg/models.py", "x = 1\n", {}},
      {"pkg/utils.py", "x = \xff\n", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> rules;
    for (const auto& finding : lint(c.path, c.text)) rules.push_back(finding.rule);
    EXPECT_EQ(rules, c.rules) << c.path;
  }
}

}  // namespace

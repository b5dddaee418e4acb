// The lint paths of special files: a FIFO given as an argument neither blocks the collection
// of the paths nor the reading of the files.
#include "zarvek-lint/lint_paths.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_tree.hpp"
#include "zarvek-core/parallel_lint.hpp"

namespace {

using namespace zarvek_lint;
using test_support::TempTree;
using test_support::WorkingFolder;

TEST(CollectLintPaths, AFifoArgumentDoesNotBlock) {
  TempTree tree;
  ASSERT_EQ(::mkfifo((tree.root() / "pipe").c_str(), 0600), 0);
  WorkingFolder cwd(tree.root());
  LintArgs args;
  args.paths = {"pipe"};
  auto session = build_lint_session(args);
  ASSERT_TRUE(session.has_value()) << session.error().display();
  const std::string base = tree.root().string();
  auto targets = collect_lint_paths(args, *session, base, false);
  ASSERT_EQ(targets.files.size(), 1u);
  EXPECT_EQ(targets.files[0].path, "pipe");
  EXPECT_TRUE(targets.files[0].follow_links);
  EXPECT_TRUE(targets.argument_findings.empty());
  // reading it gives no findings and returns: nobody ever writes into the pipe
  const auto linted = zarvek_core::lint_files(session->engine, base, targets.files);
  EXPECT_TRUE(linted.diagnostics.empty());
}

TEST(ArgumentIoError, PathShownWithTheTrailingSlashOfTheArgument) {
  struct Case {
    const char* argument;
    const char* shown;
  };
  const Case cases[] = {{"missing.py", "missing.py"}, {"gone/", "gone/"}, {"./a/./b/", "a/b/"}, {"/w/x", "x"}};
  for (const auto& c : cases) {
    const auto finding = argument_io_error("/w", c.argument, "No such file or directory");
    EXPECT_EQ(finding.path, c.shown) << c.argument;
    EXPECT_EQ(finding.rule, "io-error");
    EXPECT_TRUE(finding.file_level);
    EXPECT_EQ(finding.severity, zarvek_core::DiagnosticSeverity::Error);
  }
}

}  // namespace

// The lint paths of special files: a FIFO given as an argument does not block the collection of
// the paths, and a walked file that became a link is that file's finding.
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
  // it is an `io-error` finding, as a socket is, and is never opened: nobody ever writes into it
  auto targets = collect_lint_paths(args, *session, base, false);
  EXPECT_TRUE(targets.files.empty());
  ASSERT_EQ(targets.argument_findings.size(), 1u);
  EXPECT_EQ(targets.argument_findings[0].path, "pipe");
  EXPECT_EQ(targets.argument_findings[0].message, "not a regular file");
}

TEST(TakeFileFindings, AWalkedFileSwappedForALinkIsItsOwnFindingNotARunIssue) {
  struct Case {
    bool io_error_active;
    std::size_t findings;
  };
  for (const Case c : {Case{true, 1}, Case{false, 0}}) {
    std::vector<zarvek_core::ReadIssue> issues{{"a.py", "Permission denied", false},
                                               {"b.py", "a symbolic link, which a walk does not follow", true},
                                               {"sub", "Permission denied", false}};
    const auto findings = take_file_findings(issues, c.io_error_active);
    ASSERT_EQ(findings.size(), c.findings);
    if (c.findings == 1) {
      EXPECT_EQ(findings[0].path, "b.py");
      EXPECT_EQ(findings[0].rule, "io-error");
      EXPECT_EQ(findings[0].message, "a symbolic link, which a walk does not follow");
      EXPECT_TRUE(findings[0].file_level);
    }
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0].path, "a.py");
    EXPECT_EQ(issues[1].path, "sub");
  }
}

TEST(LintWalked, AFileThatBecameALinkAfterTheWalkIsItsIoErrorFinding) {
  TempTree tree;
  tree.file("target.py", "import os\n");
  tree.link("swapped.py", "target.py");
  WorkingFolder cwd(tree.root());
  LintArgs args;
  auto session = build_lint_session(args);
  ASSERT_TRUE(session.has_value()) << session.error().display();
  // what a worker meets when the walk listed a regular file that a link then replaced
  const std::vector<zarvek_core::LintPath> walked{{"swapped.py", false}};
  auto linted = zarvek_core::lint_files(session->engine, tree.root().string(), walked);
  const auto findings = take_file_findings(linted.issues, session->io_error_active);
  EXPECT_TRUE(linted.issues.empty());
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].path, "swapped.py");
  EXPECT_EQ(findings[0].rule, "io-error");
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

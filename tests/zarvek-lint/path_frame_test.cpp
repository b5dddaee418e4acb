// Root-relative paths: every spelling of one file gives one text, and a path that leaves the
// root stays outside.
#include "zarvek-lint/path_frame.hpp"

#include <gtest/gtest.h>

#include "support/temp_tree.hpp"

namespace {

using test_support::TempTree;
using test_support::WorkingFolder;
using zarvek_lint::PathFrame;
using zarvek_lint::root_relative;

TEST(RootRelative, Table) {
  const PathFrame at_root{std::nullopt, {"/work/repo"}};
  const PathFrame in_app{"app", {"/work/repo", "/real/repo"}};
  const PathFrame deep{"a/b", {"/work/repo"}};
  const PathFrame at_top{std::nullopt, {"/"}};
  struct Case {
    const PathFrame& frame;
    const char* path;
    const char* relative;
  };
  const Case cases[] = {
      {at_root, "gen/a.py", "gen/a.py"},
      {at_root, "./gen/a.py", "gen/a.py"},
      {at_root, "app/../gen/a.py", "gen/a.py"},
      {at_root, "gen//a.py", "gen/a.py"},
      {at_root, "gen/", "gen"},
      {at_root, "/work/repo/gen/a.py", "gen/a.py"},
      {at_root, "/work/repo/./gen/../gen/a.py", "gen/a.py"},
      {at_root, "/work/repo", ""},
      {at_root, "", ""},
      {at_root, ".", ""},
      {at_root, "/work/repository/a.py", "/work/repository/a.py"},  // a longer name is another folder
      {at_root, "/tmp/../etc/x", "/etc/x"},
      {at_root, "../x.py", "../x.py"},
      {in_app, "a.py", "app/a.py"},
      {in_app, "../gen/a.py", "gen/a.py"},
      {in_app, "./../gen/./a.py", "gen/a.py"},
      {in_app, "../../x.py", "../x.py"},  // leaves the root, stays outside
      {in_app, "/work/repo/gen/a.py", "gen/a.py"},
      {in_app, "/real/repo/gen/a.py", "gen/a.py"},  // the root with its links resolved
      {in_app, "", "app"},
      {in_app, "..", ""},
      {deep, "../../gen/a.py", "gen/a.py"},
      {deep, "../c/d.py", "a/c/d.py"},
      {at_top, "/etc/hosts", "etc/hosts"},
  };
  for (const auto& c : cases) EXPECT_EQ(root_relative(c.frame, c.path), c.relative) << c.path;
}

TEST(PathFrameOf, KnowsTheRootByBothSpellings) {
  TempTree tree;
  tree.folder("real/app");
  std::filesystem::create_directory_symlink(tree.root() / "real", tree.root() / "linked");
  WorkingFolder cwd(tree.root() / "real/app");
  const PathFrame frame = zarvek_lint::path_frame_of(tree.root() / "linked");
  EXPECT_EQ(frame.cwd_prefix, "app");
  const auto canonical = std::filesystem::canonical(tree.root());
  EXPECT_EQ(root_relative(frame, (canonical / "linked/gen/a.py").string()), "gen/a.py");
  EXPECT_EQ(root_relative(frame, (canonical / "real/gen/a.py").string()), "gen/a.py");
  EXPECT_EQ(root_relative(frame, "../gen/a.py"), "gen/a.py");
}

}  // namespace

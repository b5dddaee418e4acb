// Root-relative paths: every spelling of one file gives one text, from any working folder, and
// a path that leaves the root stays outside.
#include "zarvek-lint/path_frame.hpp"

#include <gtest/gtest.h>

#include "support/temp_tree.hpp"

namespace {

using test_support::TempTree;
using test_support::WorkingFolder;
using zarvek_lint::PathFrame;
using zarvek_lint::root_relative;

TEST(RootRelative, Table) {
  const PathFrame at_root{std::nullopt, {"/work/repo"}, "/work/repo"};
  // the root was found through a link, the working folder is named with it resolved
  const PathFrame in_app{"app", {"/real/repo", "/work/repo"}, "/real/repo/app"};
  const PathFrame deep{"a/b", {"/work/repo"}, "/work/repo/a/b"};
  const PathFrame at_top{std::nullopt, {"/"}, "/"};
  const PathFrame outside{std::nullopt, {"/work/repo"}, "/work"};
  const PathFrame no_cwd{"app", {"/work/repo"}, ""};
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
      {at_root, "/work/repository/a.py", "../repository/a.py"},  // a longer name is another folder
      {at_root, "/tmp/../etc/x", "../../etc/x"},
      {at_root, "../x.py", "../x.py"},
      // a path that leaves the root and comes back is in the root
      {at_root, "../repo/gen/a.py", "gen/a.py"},
      {at_root, "../repo", ""},
      {at_root, "../../work/repo/gen/../lib/a.py", "lib/a.py"},
      {in_app, "a.py", "app/a.py"},
      {in_app, "../gen/a.py", "gen/a.py"},
      {in_app, "./../gen/./a.py", "gen/a.py"},
      {in_app, "../../x.py", "../x.py"},  // leaves the root, stays outside
      {in_app, "/work/repo/gen/a.py", "gen/a.py"},
      {in_app, "/real/repo/gen/a.py", "gen/a.py"},  // the root with its links resolved
      {in_app, "", "app"},
      {in_app, "..", ""},
      {in_app, "../../repo/gen/a.py", "gen/a.py"},  // back through the resolved name
      {in_app, "../../other/x.py", "../other/x.py"},
      {in_app, "/work/other/x.py", "../../work/other/x.py"},
      {deep, "../../gen/a.py", "gen/a.py"},
      {deep, "../c/d.py", "a/c/d.py"},
      {deep, "../../../repo/a/c.py", "a/c.py"},
      {at_top, "/etc/hosts", "etc/hosts"},
      {at_top, "../etc/hosts", "etc/hosts"},
      // a working folder outside the root
      {outside, "repo/gen/a.py", "gen/a.py"},
      {outside, "./repo/../repo/gen", "gen"},
      {outside, "repo", ""},
      {outside, "other/x.py", "../other/x.py"},
      {outside, "/work/repo/gen/a.py", "gen/a.py"},
      // without a working folder to join, the prefix stands for it
      {no_cwd, "a.py", "app/a.py"},
      {no_cwd, "../gen/a.py", "gen/a.py"},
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
  EXPECT_EQ(root_relative(frame, "../../linked/gen/a.py"), "gen/a.py");
  EXPECT_EQ(root_relative(frame, "../../real/gen/a.py"), "gen/a.py");
}

TEST(PathFrameOf, AWorkingFolderOutsideTheRootStillSeesPathsFromTheRoot) {
  TempTree tree;
  tree.folder("proj/gen");
  WorkingFolder cwd(tree.root());
  const PathFrame frame = zarvek_lint::path_frame_of(tree.root() / "proj");
  EXPECT_EQ(frame.cwd_prefix, std::nullopt);
  EXPECT_EQ(root_relative(frame, "proj/gen/a.py"), "gen/a.py");
  EXPECT_EQ(root_relative(frame, "proj"), "");
  EXPECT_EQ(root_relative(frame, "elsewhere/a.py"), "../elsewhere/a.py");
}

// A working folder that the shell entered through a link keeps its physical name in the frame,
// while the names through links that the user, the shell ($PWD) or an editor gives to the
// root's files are placed as the root's own are.
TEST(PathFrameOf, PathsThroughLinksToTheRootOrTheWorkingFolder) {
  TempTree tree;
  tree.folder("real/app");
  tree.folder("elsewhere/sub");
  tree.link("link", "real");
  tree.link("to-app", "real/app");
  tree.link("real/self", ".");
  tree.link("real/app/back", "..");
  tree.link("elsewhere/to-real", "../real");
  tree.link("to-tree", ".");
  tree.link("real/out", "../elsewhere/sub");
  const std::string t = tree.root().string();
  struct Case {
    const char* cwd;  // below the tree ("." the tree itself, above the root), links resolved
    std::string path;
    const char* relative;
  };
  const Case cases[] = {
      {"real", t + "/link/gen/a.py", "gen/a.py"},
      {"real", t + "/link", ""},
      {"real", t + "/link/app/../gen/a.py", "gen/a.py"},
      {"real", "../link/gen/a.py", "gen/a.py"},
      {"real", t + "/link/self/gen/a.py", "self/gen/a.py"},  // named as the root's own spelling names it
      {"real", t + "/real/self/gen/a.py", "self/gen/a.py"},
      // a link elsewhere to a folder below the root is a name of its own, outside the root
      {"real", t + "/to-app/a.py", "../to-app/a.py"},
      {"real", t + "/elsewhere/a.py", "../elsewhere/a.py"},
      {"real/app", t + "/to-app/a.py", "app/a.py"},  // the working folder through a link
      // a ".." right after a link climbs from where the link leads, as the system reads it
      {"real/app", t + "/to-app/../gen/a.py", "gen/a.py"},
      {"real/app", "../../to-app/../gen/a.py", "gen/a.py"},
      {".", "to-app/../gen/a.py", "gen/a.py"},
      {"real", "../elsewhere/to-real/../real/gen/a.py", "gen/a.py"},
      {"real", "out/../gen/a.py", "../elsewhere/gen/a.py"},  // a link in the root that leads out
      {"real", "out/../../real/gen/a.py", "gen/a.py"},
      {"real", "app/../gen/a.py", "gen/a.py"},  // no link: the text decides
      {"real/app", t + "/link/app/a.py", "app/a.py"},
      {"real/app", "a.py", "app/a.py"},
      {"elsewhere", t + "/link/gen/a.py", "gen/a.py"},  // from outside the root
      {"elsewhere", "../link/gen/a.py", "gen/a.py"},
      // a link below a working folder outside the root reaches the root past that folder
      {"elsewhere", "to-real/gen/a.py", "gen/a.py"},
      {"elsewhere", t + "/elsewhere/to-real/gen/a.py", "gen/a.py"},
      {".", "link/gen/a.py", "gen/a.py"},
      {".", "./link/../link/gen/a.py", "gen/a.py"},
      {".", "link", ""},
      {".", t + "/link/gen/a.py", "gen/a.py"},
      {".", t + "/to-tree/link/gen/a.py", "gen/a.py"},  // the working folder through a link, then the root
      {".", "to-app/a.py", "../to-app/a.py"},
      {".", "elsewhere/a.py", "../elsewhere/a.py"},
      {"/", t + "/link/gen/a.py", "gen/a.py"},
      // a working folder in the root keeps a link below it that leads back to the root as its
      // relative spelling has it
      {"real/app", "back/gen/a.py", "app/back/gen/a.py"},
      {"real/app", t + "/to-app/back/gen/a.py", "app/back/gen/a.py"},
  };
  for (const auto& c : cases) {
    WorkingFolder cwd(tree.root() / c.cwd);
    const PathFrame frame = zarvek_lint::path_frame_of(tree.root() / "real");
    EXPECT_EQ(root_relative(frame, c.path), c.relative) << c.cwd << ": " << c.path;
  }
}

TEST(PathFrameOf, AWorkingFolderOutsideTheRootReachedThroughALink) {
  TempTree tree;
  tree.folder("top/proj/gen");
  tree.link("top-link", "top");
  WorkingFolder cwd(tree.root() / "top");
  const PathFrame frame = zarvek_lint::path_frame_of("proj");
  const std::string t = tree.root().string();
  EXPECT_EQ(root_relative(frame, t + "/top-link/proj/gen/a.py"), "gen/a.py");
  EXPECT_EQ(root_relative(frame, t + "/top-link/other/a.py"), "../other/a.py");
}

// What the frame learns of the walked paths spares the walks the questions to the system; it
// never changes an answer.
TEST(PathFrameOf, WalkedPathsChangeNoAnswer) {
  TempTree tree;
  tree.folder("real/app");
  tree.folder("top/real-too");
  tree.folder("elsewhere/deep");
  tree.link("link", "real");
  tree.link("to-app", "real/app");
  tree.link("elsewhere/deep/back", "../../real");
  tree.link("top-link", "top");
  const std::string t = tree.root().string();
  const std::vector<std::filesystem::path> walked = {
      t + "/link/gen",
      "../link",
      t + "/to-app",
      t + "/elsewhere",
      t + "/elsewhere/deep/back/lib",
      "../top-link",
      ".",
      t + "/elsewhere/deep/f.py",
      t + "/loose.py",
      t + "/to-app/c.py",
      "link/gen",
      t + "/to-app/../gen",
      "../elsewhere/deep/back/..",
      "../to-app/../gen/",
  };
  const std::vector<std::string> paths = {
      t + "/link/gen/a.py",
      t + "/link",
      t + "/to-app/a.py",
      t + "/elsewhere/x.py",
      t + "/elsewhere/deep/x.py",
      t + "/elsewhere/deep/back/lib/a.py",
      t + "/top-link/x.py",
      t + "/top/x.py",
      "x.py",
      "../link/gen/a.py",
      "../to-app/b.py",
      "link/gen/a.py",
      "link",
      t + "/to-app/../gen/a.py",
      t + "/elsewhere/deep/back/../x.py",
      "../to-app/../gen/a.py",
      "../to-app/../gen/../x.py",
      "../elsewhere/deep/back/../lib/a.py",
      "../elsewhere/deep/back/..",
  };
  for (const char* cwd : {"real", "real/app", "top", "elsewhere", "."}) {
    WorkingFolder in(tree.root() / cwd);
    const PathFrame plain = zarvek_lint::path_frame_of(tree.root() / "real");
    const PathFrame learned = zarvek_lint::path_frame_of(tree.root() / "real", walked);
    // the walked spellings with a ".." right after a link are learned, and checked below
    EXPECT_FALSE(learned.climbed.empty()) << cwd;
    for (const auto& path : paths) {
      EXPECT_EQ(root_relative(learned, path), root_relative(plain, path)) << cwd << ": " << path;
    }
  }
}

TEST(SpelledFromWorkingFolder, Table) {
  TempTree tree;
  tree.folder("real/app");
  tree.link("link", "real");
  WorkingFolder cwd(tree.root() / "real");
  const PathFrame frame = zarvek_lint::path_frame_of(tree.root() / "real");
  const std::string t = tree.root().string();
  struct Case {
    std::string path;
    std::string spelled;
  };
  const Case cases[] = {
      {t + "/link/gen/a.py", t + "/real/gen/a.py"},
      {t + "/link/./gen//a.py", t + "/real/./gen//a.py"},  // the rest keeps its spelling
      {t + "/link", t + "/real"},
      {t + "/link/missing/", t + "/real/missing/"},
      {t + "/real/gen/a.py", t + "/real/gen/a.py"},
      {t + "/real/app/../gen/a.py", t + "/real/app/../gen/a.py"},
      {"gen/a.py", "gen/a.py"},
      {"../link/gen/a.py", "../link/gen/a.py"},  // relative paths stay as given
      {t + "/other/a.py", t + "/other/a.py"},
  };
  for (const auto& c : cases) EXPECT_EQ(zarvek_lint::spelled_from_working_folder(frame, c.path), c.spelled) << c.path;
}

}  // namespace

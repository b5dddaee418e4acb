// The directory walker: ignore files in nested folders and above the walked folder, git's files
// only inside a repository, the global excludes file, links never followed, deep trees, and
// the same entries at every thread count.
#include "platform/walk/directory_walk.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "platform/walk/git_excludes.hpp"
#include "support/own_home.hpp"
#include "support/temp_tree.hpp"

namespace {

using namespace platform::walk;
using test_support::TempTree;

// Collects "path" for files and "path/" for folders, relative to the walked folder.
class Collector final : public WalkVisitor {
 public:
  Collector(std::vector<std::string>& shared, std::mutex& lock, std::size_t root_size)
      : shared_(shared), lock_(lock), root_size_(root_size) {}
  WalkAction visit(const WalkEntry& entry) override {
    if (entry.depth == 0) return WalkAction::Continue;
    std::string relative(entry.path.substr(root_size_ + 1));
    if (entry.type == EntryType::Folder) relative += '/';
    if (entry.type == EntryType::Symlink) relative += '@';
    local_.push_back(relative);
    return entry.name == ".git" ? WalkAction::Skip : WalkAction::Continue;
  }
  void error(const WalkError& error) override {
    local_.push_back("error " + error.path + ": " + error.error.message());
  }
  void finish() override {
    const std::lock_guard guard(lock_);
    shared_.insert(shared_.end(), local_.begin(), local_.end());
  }

 private:
  std::vector<std::string>& shared_;
  std::mutex& lock_;
  std::size_t root_size_;
  std::vector<std::string> local_;
};

std::vector<std::string> walk(const std::string& root, WalkOptions options = {}) {
  std::vector<std::string> found;
  std::mutex lock;
  walk_directory(root, options, [&] { return std::make_unique<Collector>(found, lock, root.size()); });
  std::sort(found.begin(), found.end());
  return found;
}

class Walk : public ::testing::Test {
 protected:
  test_support::OwnHome home_;
  TempTree tree_;
};

TEST_F(Walk, EveryEntryWithoutIgnoreFiles) {
  tree_.file("a.py", "");
  tree_.file(".hidden/b.py", "");
  tree_.file("src/deep/c.py", "");
  EXPECT_EQ(walk(tree_.root()),
            (std::vector<std::string>{".hidden/", ".hidden/b.py", "a.py", "src/", "src/deep/", "src/deep/c.py"}));
}

TEST_F(Walk, IgnoreFilesInNestedFolders) {
  tree_.folder(".git/info");
  tree_.file(".gitignore", "*.log\nbuild/\n/top.txt\n!keep.log\n");
  tree_.file("a.log", "");
  tree_.file("keep.log", "");
  tree_.file("top.txt", "");
  tree_.file("sub/top.txt", "");  // "/top.txt" is anchored to the root
  tree_.file("build/x.py", "");
  tree_.file("sub/build", "");  // "build/" matches folders only
  tree_.file("sub/.gitignore", "!a.log\nlocal.py\n");
  tree_.file("sub/a.log", "");  // the deeper file's negation wins
  tree_.file("sub/local.py", "");
  tree_.file("local.py", "");  // the deeper file says nothing about this one
  tree_.file(".ignore", "sub/ignored-by-dot-ignore.py\n");
  tree_.file("sub/ignored-by-dot-ignore.py", "");
  tree_.file("sub/.ignore", "!local.py\n");  // ".ignore" outranks ".gitignore"
  const auto found = walk(tree_.root());
  const std::vector<std::string> expected{".git/",     ".gitignore", ".ignore",        "keep.log",
                                          "local.py",  "sub/",       "sub/.gitignore", "sub/.ignore",
                                          "sub/a.log", "sub/build",  "sub/local.py",   "sub/top.txt"};
  EXPECT_EQ(found, expected);
  // with ignore files off, everything is there
  WalkOptions off;
  off.ignore_files = false;
  EXPECT_EQ(walk(tree_.root(), off).size(), 17u);
}

TEST_F(Walk, GitFilesOnlyInsideARepository) {
  tree_.file(".gitignore", "*.log\n");
  tree_.file(".ignore", "*.tmp\n");
  tree_.file("a.log", "");
  tree_.file("a.tmp", "");
  tree_.file("repo/.gitignore", "*.out\n");
  tree_.folder("repo/.git");
  tree_.file("repo/a.out", "");
  tree_.file("repo/b.log", "");  // the outer .gitignore is outside this repository anyway
  tree_.file("repo/b.tmp", "");  // .ignore files apply everywhere
  EXPECT_EQ(walk(tree_.root()), (std::vector<std::string>{".gitignore", ".ignore", "a.log", "repo/", "repo/.git/",
                                                          "repo/.gitignore", "repo/b.log"}));
}

TEST_F(Walk, FilesOfFoldersAboveTheWalkedFolder) {
  tree_.folder(".git/info");
  tree_.file(".git/info/exclude", "*.excluded\n");
  tree_.file(".gitignore", "pkg/generated/\n*.log\n/pkg/anchored.py\n");
  tree_.file(".ignore", "!keep.log\n");
  tree_.file("pkg/a.py", "");
  tree_.file("pkg/a.log", "");
  tree_.file("pkg/keep.log", "");
  tree_.file("pkg/anchored.py", "");
  tree_.file("pkg/b.excluded", "");
  tree_.file("pkg/generated/g.py", "");
  EXPECT_EQ(walk((tree_.root() / "pkg").string()), (std::vector<std::string>{"a.py", "keep.log"}));
}

// Another user's ignore files and ".git" above the walked folder are passed over, with one
// warning each, unless that user owns the folder that holds them and the walked folder or a
// folder above it (a checkout of the CI user walked by root); root's count as always.
TEST_F(Walk, FilesAboveTheWalkedFolderCountOnlyWhenTrusted) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
  constexpr uid_t kOther = 12345;
  tree_.file("shared/.ignore", "*.py\n");
  tree_.folder("shared/.git/info");
  tree_.file("shared/.git/info/exclude", "*.log\n");
  tree_.file("shared/.gitignore", "*.txt\n");
  tree_.file("shared/proj/.ignore", "*.tmp\n");
  tree_.file("shared/proj/pkg/a.py", "");
  tree_.file("shared/proj/pkg/a.log", "");
  tree_.file("shared/proj/pkg/a.txt", "");
  tree_.file("shared/proj/pkg/a.tmp", "");
  const auto give = [&](std::initializer_list<const char*> entries, uid_t owner) {
    for (const char* entry : entries) ASSERT_EQ(::chown((tree_.root() / entry).c_str(), owner, owner), 0) << entry;
  };
  give({"shared/.ignore", "shared/.git", "shared/.gitignore", "shared/proj/.ignore"}, kOther);
  std::vector<std::string> warnings;
  WalkOptions options;
  options.ancestors =
      platform::SearchTrust({tree_.root()}, [&](std::string_view message) { warnings.emplace_back(message); });
  const std::string pkg = (tree_.root() / "shared/proj/pkg").string();
  // a folder of root's walked: nothing of the other user's counts
  EXPECT_EQ(walk(pkg, options), (std::vector<std::string>{"a.log", "a.py", "a.tmp", "a.txt"}));
  ASSERT_EQ(warnings.size(), 4u);
  for (const char* entry : {"shared/.ignore", "shared/.gitignore", "shared/.git", "shared/proj/.ignore"}) {
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        fmt::format("`{}/{}` belongs to uid 12345, not to you or to root, so it is passed over",
                                    tree_.root().string(), entry)),
              warnings.end())
        << entry;
  }
  // a second walk of the same run warns no more
  (void)walk(pkg, options);
  EXPECT_EQ(warnings.size(), 4u);
  // the other user's checkout, walked by root: its own .ignore counts, the shared folder's
  // files still do not, for the shared folder is not theirs
  give({"shared/proj", "shared/proj/pkg"}, kOther);
  EXPECT_EQ(walk(pkg, options), (std::vector<std::string>{"a.log", "a.py", "a.txt"}));
  // a folder that root made in their checkout is theirs to replace: their .ignore still counts
  give({"shared/proj/pkg"}, 0);
  EXPECT_EQ(walk(pkg, options), (std::vector<std::string>{"a.log", "a.py", "a.txt"}));
  // given back to root, the shared folder's files count again
  give({"shared/.ignore", "shared/.git", "shared/.gitignore"}, 0);
  EXPECT_EQ(walk(pkg, options), (std::vector<std::string>{}));
}

TEST_F(Walk, GlobalExcludesFromGitConfiguration) {
  home_.tree().file(".gitconfig", "[user]\n  name = x\n[core]\n\texcludesFile = ~/global-ignore\n");
  home_.tree().file("global-ignore", "*.swp\n");
  tree_.folder(".git");
  tree_.file("a.swp", "");
  tree_.file("a.py", "");
  tree_.file("outside/.keep", "");
  EXPECT_EQ(walk(tree_.root()), (std::vector<std::string>{".git/", "a.py", "outside/", "outside/.keep"}));
  // git's default place when the configuration names none
  home_.tree().file(".gitconfig", "");
  TempTree xdg;
  ::setenv("XDG_CONFIG_HOME", xdg.root().c_str(), 1);
  xdg.file("git/ignore", "*.py\n");
  EXPECT_EQ(walk(tree_.root()), (std::vector<std::string>{".git/", "a.swp", "outside/", "outside/.keep"}));
  // outside a repository the global file plays no part
  TempTree plain;
  plain.file("b.py", "");
  EXPECT_EQ(walk(plain.root()), (std::vector<std::string>{"b.py"}));
}

TEST(GitExcludes, SettingTable) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"[core]\nexcludesfile = /a\n", "/a"},
      {"[Core]\n  ExcludesFile=\"/with space\" ; comment\n", "/with space"},
      {"[core]\nexcludesFile = /first\n[core]\nexcludesFile = /second\n", "/second"},
      {"[core \"sub\"]\nexcludesFile = /not-core\n", std::nullopt},
      {"[user]\nexcludesFile = /not-core\n", std::nullopt},
      {"[core] excludesFile = /same-line\n", "/same-line"},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(excludes_file_setting(text), expected) << text;
}

TEST_F(Walk, LinksAreNeverFollowed) {
  tree_.file("real/a.py", "");
  tree_.link("to-real", "real");
  tree_.link("loop", "loop");
  tree_.link("real/up", "..");
  EXPECT_EQ(walk(tree_.root()), (std::vector<std::string>{"loop@", "real/", "real/a.py", "real/up@", "to-real@"}));
  // a link given as the walked folder is followed
  const auto through = walk((tree_.root() / "to-real").string());
  EXPECT_EQ(through, (std::vector<std::string>{"a.py", "up@"}));
}

// Counts entries and keeps the depth and name of the deepest.
class DeepestVisitor final : public WalkVisitor {
 public:
  DeepestVisitor(std::size_t& entries, std::size_t& depth, std::string& name, std::mutex& lock)
      : entries_(entries), depth_(depth), name_(name), lock_(lock) {}
  WalkAction visit(const WalkEntry& entry) override {
    const std::lock_guard guard(lock_);
    ++entries_;
    if (entry.depth > depth_) {
      depth_ = entry.depth;
      name_ = entry.name;
    }
    return WalkAction::Continue;
  }
  void error(const WalkError& error) override { ADD_FAILURE() << error.error.message(); }

 private:
  std::size_t& entries_;
  std::size_t& depth_;
  std::string& name_;
  std::mutex& lock_;
};

TEST_F(Walk, TenThousandFoldersDeep) {
  // made relative to each folder: the whole path is far longer than the system's path limit
  const int root = ::open(tree_.root().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(root, 0);
  int fd = ::dup(root);
  for (int depth = 0; depth < 10000; ++depth) {
    ASSERT_EQ(::mkdirat(fd, "d", 0700), 0);
    const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  ::close(::openat(fd, "bottom.py", O_WRONLY | O_CREAT, 0600));
  ::close(fd);
  for (const std::size_t threads : {1u, 4u}) {
    WalkOptions options;
    options.threads = threads;
    std::size_t entries = 0, depth = 0;
    std::string name;
    std::mutex lock;
    walk_directory(tree_.root(), options, [&] { return std::make_unique<DeepestVisitor>(entries, depth, name, lock); });
    EXPECT_EQ(entries, 10002u);  // the walked folder, 10,000 folders and the file
    EXPECT_EQ(depth, 10001u);
    EXPECT_EQ(name, "bottom.py");
  }
  // removed level by level by moving each folder's only sub-folder up: a path-based removal
  // would exceed the path limit
  for (;;) {
    const int top = ::openat(root, "d", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(top, 0);
    if (::renameat(top, "d", root, "next") != 0) {
      ::unlinkat(top, "bottom.py", 0);
      ::close(top);
      ::unlinkat(root, "d", AT_REMOVEDIR);
      break;
    }
    ::close(top);
    ASSERT_EQ(::unlinkat(root, "d", AT_REMOVEDIR), 0);
    ASSERT_EQ(::renameat(root, "next", root, "d"), 0);
  }
  ::close(root);
}

TEST_F(Walk, SameEntriesAtEveryThreadCount) {
  for (int i = 0; i < 40; ++i) {
    tree_.file(fmt::format("f{}/g{}/x{}.py", i % 7, i % 3, i), "");
  }
  tree_.folder(".git");
  tree_.file("f1/.gitignore", "g2/\n");
  WalkOptions one;
  one.threads = 1;
  const auto reference = walk(tree_.root(), one);
  for (const std::size_t threads : {2u, 8u, 12u}) {
    WalkOptions options;
    options.threads = threads;
    EXPECT_EQ(walk(tree_.root(), options), reference) << threads;
  }
}

TEST_F(Walk, MissingRootIsAnError) {
  const std::string missing = (tree_.root() / "missing").string();
  EXPECT_EQ(walk(missing), (std::vector<std::string>{"error " + missing + ": No such file or directory"}));
  EXPECT_EQ(walk_thread_count(3), 3u);
  EXPECT_LE(walk_thread_count(0), 12u);
  EXPECT_GE(walk_thread_count(0), 1u);
}

}  // namespace

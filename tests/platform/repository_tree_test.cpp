// The reader of the files a repository ships: every name below the opened folder is opened from
// a descriptor, a symbolic link followed only where the opened target lies in the bounds and in
// no `.git` folder, and whatever was reached through a link marked so.
#include "platform/io/repository_tree.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/open_watch.hpp"
#include "support/temp_tree.hpp"

namespace {

using platform::EntryKind;
using platform::RepositoryTree;
using test_support::TempTree;
namespace fs = std::filesystem;

// The tree `project/tree` of every case, with the project as the rest of its bounds:
//   project/.git/config, project/shared/common.txt, project/sub/.git/HEAD,
//   project/tree/plain.txt, project/tree/dir/inner.txt, project/tree/.git/own.txt,
//   outside/secret.txt, outside/pipe (a named pipe)
// and the links and entries a case adds below project/tree.
void build_project(const TempTree& tree) {
  tree.file("project/.git/config", "url = https://ci:TOKEN@example.invalid\n");
  tree.file("project/shared/common.txt", "common");
  tree.file("project/sub/.git/HEAD", "ref");
  tree.file("project/tree/plain.txt", "plain");
  tree.file("project/tree/dir/inner.txt", "inner");
  tree.file("project/tree/.git/own.txt", "own");
  tree.file("outside/secret.txt", "secret");
  ASSERT_EQ(::mkfifo((tree.root() / "outside/pipe").c_str(), 0600), 0);
}

// "text (linked)" or "text" for a file read, "refused: …" or "error: …".
std::string outcome(const std::expected<platform::TreeFile, platform::TreeReadError>& read) {
  if (!read) return (read.error().refused_link() ? "refused: " : "error: ") + read.error().display();
  return read->bytes + (read->linked ? " (linked)" : "");
}

TEST(RepositoryTree, ReadsFollowALinkOnlyWithinTheBoundsAndNeverIntoGit) {
  const std::string out = " leads outside the project through a symbolic link, so it is not read";
  const std::string git = " leads into a .git folder through a symbolic link, so it is not read";
  const struct {
    const char* name;
    const char* link;    // below project/tree; none: no link
    const char* target;  // as written in the link
    const char* read;    // below project/tree
    std::string expected;
  } cases[] = {
      {"a plain file", nullptr, nullptr, "plain.txt", "plain"},
      {"a file in a folder", nullptr, nullptr, "dir/inner.txt", "inner"},
      {"a .git folder of the tree's own, reached by no link", nullptr, nullptr, ".git/own.txt", "own"},
      {"a link inside the tree", "again.txt", "plain.txt", "again.txt", "plain (linked)"},
      {"a link into the project", "common.txt", "../shared/common.txt", "common.txt", "common (linked)"},
      {"a folder linked inside the project", "linked", "../shared", "linked/common.txt", "common (linked)"},
      {"a link out of the project", "leak.txt", "../../outside/secret.txt", "leak.txt", "refused: `leak.txt`" + out},
      {"an absolute link out", "env", "/proc/self/environ", "env", "refused: `env`" + out},
      {"a link to a named pipe out", "pipe", "../../outside/pipe", "pipe", "refused: `pipe`" + out},
      {"a folder linked out, named", "away", "../../outside", "away/secret.txt", "refused: `away`" + out},
      {"a link into the project's .git", "config", "../.git/config", "config", "refused: `config`" + git},
      {"a folder linked into a nested .git", "head", "../sub/.git", "head/HEAD", "refused: `head`" + git},
      {"a link to a link out", "chain.txt", "leak2.txt", "chain.txt", "refused: `chain.txt`" + out},
      {"a link that leads nowhere", "gone.txt", "missing.txt", "gone.txt", "error: No such file or directory"},
      {"a folder", nullptr, nullptr, "dir", "error: Is a directory"},
      {"a path that climbs out", nullptr, nullptr, "../outside/secret.txt", "error: Invalid argument"},
      {"an absolute path", nullptr, nullptr, "/etc/hostname", "error: Invalid argument"},
  };
  for (const auto& c : cases) {
    TempTree tree;
    build_project(tree);
    tree.link("project/tree/leak2.txt", "../../outside/secret.txt");
    if (c.link) tree.link(std::string("project/tree/") + c.link, c.target);
    auto opened = RepositoryTree::open(tree.root() / "project/tree", {{tree.root() / "project"}, "the project"});
    ASSERT_TRUE(opened) << c.name;
    // the pipe's place is judged without opening it: a writer waiting for a reader stays waiting
    const test_support::OpenWatch pipe(tree.root() / "outside/pipe");
    EXPECT_EQ(outcome(opened->read(c.read)), c.expected) << c.name;
    // looking at the entry applies the same rule, and reads nothing
    const auto looked = opened->look(c.read);
    if (c.expected.starts_with("refused: ")) {
      ASSERT_FALSE(looked) << c.name;
      EXPECT_EQ("refused: " + looked.error().display(), c.expected) << c.name;
    } else if (!c.expected.starts_with("error: ")) {
      ASSERT_TRUE(looked) << c.name;
      EXPECT_EQ(looked->kind, EntryKind::File) << c.name;
      EXPECT_EQ(looked->linked, c.expected.ends_with("(linked)")) << c.name;
    }
    EXPECT_EQ(pipe.openings(), 0u) << c.name;
  }
}

// Folders are opened under the same rule; a tree of a folder reached through a link marks all
// of its files, and a confined tree lets its links lead nowhere but into itself.
TEST(RepositoryTree, FoldersAndConfinedTrees) {
  TempTree tree;
  build_project(tree);
  tree.link("project/tree/shared", "../shared");
  tree.link("project/tree/dir/up.txt", "../plain.txt");
  tree.link("project/tree/dir/common.txt", "../../shared/common.txt");
  auto opened = RepositoryTree::open(tree.root() / "project/tree", {{tree.root() / "project"}, "the project"}, "t");
  ASSERT_TRUE(opened);
  auto shared = opened->folder("shared");
  ASSERT_TRUE(shared) << shared.error().display();
  EXPECT_TRUE(shared->linked());
  EXPECT_EQ(outcome(shared->read("common.txt")), "common (linked)");
  EXPECT_EQ(shared->shown(), "t/shared");

  auto dir = opened->folder("dir");
  ASSERT_TRUE(dir);
  EXPECT_FALSE(dir->linked());
  EXPECT_EQ(dir->names(), (std::vector<std::string>{"common.txt", "inner.txt", "up.txt"}));
  EXPECT_EQ(outcome(dir->read("common.txt")), "common (linked)");
  auto confined = dir->confined("the folder of its rule");
  ASSERT_TRUE(confined);
  EXPECT_EQ(outcome(confined->read("inner.txt")), "inner");
  EXPECT_EQ(outcome(confined->read("up.txt")),
            "refused: `t/dir/up.txt` leads outside the folder of its rule through a symbolic link, so it is not read");
  EXPECT_EQ(outcome(confined->read("common.txt")),
            "refused: `t/dir/common.txt` leads outside the folder of its rule through a symbolic link, so it is not "
            "read");

  auto linked_tree =
      RepositoryTree::open(tree.root() / "project/tree", {{tree.root() / "project"}, "the project"}, {}, true);
  ASSERT_TRUE(linked_tree);
  EXPECT_EQ(outcome(linked_tree->read("plain.txt")), "plain (linked)");
  EXPECT_EQ(linked_tree->kind_of("dir"), EntryKind::Folder);
  EXPECT_EQ(linked_tree->kind_of("plain.txt"), EntryKind::File);
  EXPECT_EQ(linked_tree->kind_of("missing"), EntryKind::Absent);
}

// What was opened is what is read: a tree keeps reading the folder it opened when its path is
// then made a link to elsewhere, and a named pipe is refused, neither waited on nor opened.
TEST(RepositoryTree, ReadsTheOpenedFolderWhateverItsPathBecomes) {
  TempTree tree;
  build_project(tree);
  ASSERT_EQ(::mkfifo((tree.root() / "project/tree/pipe").c_str(), 0600), 0);
  const test_support::OpenWatch pipe(tree.root() / "project/tree/pipe");
  auto opened = RepositoryTree::open(tree.root() / "project/tree", {{tree.root() / "project"}, "the project"});
  ASSERT_TRUE(opened);
  EXPECT_EQ(outcome(opened->read("pipe")), "error: not a regular file");
  EXPECT_EQ(opened->look("pipe")->kind, EntryKind::Other);
  EXPECT_EQ(pipe.openings(), 0u);
  fs::rename(tree.root() / "project/tree", tree.root() / "project/moved");
  tree.file("outside/plain.txt", "swapped in");
  fs::create_directory_symlink(tree.root() / "outside", tree.root() / "project/tree");
  EXPECT_EQ(outcome(opened->read("plain.txt")), "plain");
  EXPECT_EQ(outcome(opened->read("dir/inner.txt")), "inner");
}

}  // namespace

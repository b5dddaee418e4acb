// The leading part of a path that is a given folder, found by what the system says each part
// is: through links, to the folder itself or to one below it, the shortest part first.
#include "platform/io/folder_identity.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/temp_tree.hpp"

namespace {

using test_support::TempTree;

TEST(LeadingFolder, Table) {
  TempTree tree;
  tree.folder("real/sub");
  tree.folder("other");
  tree.file("real/a.py", "");
  tree.link("link", "real");
  tree.link("real/self", ".");
  tree.link("inner", "real/sub");
  const std::string t = tree.root().string();
  struct Case {
    std::string path;
    std::vector<std::string> folders;   // below the tree
    std::optional<std::size_t> folder;  // the index found, none when no part is one of them
    std::string rest;
  };
  const Case cases[] = {
      {t + "/real/sub/a.py", {"real"}, 0, "sub/a.py"},
      {t + "/link/sub/a.py", {"real"}, 0, "sub/a.py"},
      {t + "/link", {"real"}, 0, ""},
      {t + "/link/", {"real"}, 0, ""},
      {t + "//link//sub", {"real"}, 0, "/sub"},         // the rest keeps its spelling
      {t + "/link/self/sub", {"real"}, 0, "self/sub"},  // the shortest part wins
      {t + "/inner/a.py", {"real", "real/sub"}, 1, "a.py"},
      {t + "/link/sub/a.py", {"real/sub", "real"}, 1, "sub/a.py"},
      {t + "/other/../link/a.py", {"real"}, 0, "a.py"},  // ".." as the system resolves it
      {t + "/other/a.py", {"real"}, std::nullopt, ""},
      {t + "/missing/sub", {"real"}, std::nullopt, ""},
      {"real/sub", {"real"}, std::nullopt, ""},  // relative
  };
  platform::RememberedFolders remembered;
  for (const auto& c : cases) {
    std::vector<platform::FolderIdentity> folders;
    for (const auto& folder : c.folders) {
      if (const auto identity = platform::folder_identity(tree.root() / folder)) folders.push_back(*identity);
    }
    // asked afresh, and with what the earlier cases asked remembered
    for (auto* memory : {static_cast<platform::RememberedFolders*>(nullptr), &remembered}) {
      const auto found = platform::leading_folder(c.path, folders, memory);
      ASSERT_EQ(found.has_value(), c.folder.has_value()) << c.path;
      if (!found) continue;
      EXPECT_EQ(found->folder, *c.folder) << c.path;
      EXPECT_EQ(c.path.substr(found->rest), c.rest) << c.path;
    }
  }
}

TEST(FolderIdentity, OfAFolderOnly) {
  TempTree tree;
  tree.file("a.py", "");
  tree.link("to-tree", ".");
  EXPECT_EQ(platform::folder_identity(tree.root() / "to-tree"), platform::folder_identity(tree.root()));
  EXPECT_FALSE(platform::folder_identity(tree.root() / "a.py"));
  EXPECT_FALSE(platform::folder_identity(tree.root() / "missing"));
}

TEST(LeadingFolder, TheFileSystemRoot) {
  const auto root = platform::folder_identity("/");
  ASSERT_TRUE(root);
  const platform::FolderIdentity folders[] = {*root};
  const auto found = platform::leading_folder("/etc/hosts", folders);
  ASSERT_TRUE(found);
  EXPECT_EQ(std::string_view("/etc/hosts").substr(found->rest), "etc/hosts");
}

}  // namespace

// Handing what root made to the owner of another user's folder: the whole tree below a folder,
// innermost first, links as themselves, and never what is not root's or a file that other names
// link to; a handed folder does it when it is dropped.
#include "platform/io/hand_over.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/io/folder_at.hpp"
#include "support/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::TempTree;

constexpr uid_t kUser = 1000;
constexpr gid_t kGroup = 1001;
constexpr uid_t kThird = 12345;

std::pair<uid_t, gid_t> owner_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return {info.st_uid, info.st_gid};
}

TEST(HandOver, TheHeirIsTheOwnerOfAnotherUsersFolderOnly) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing files over needs root";
  TempTree tree;
  const fs::path theirs = tree.folder("theirs");
  ASSERT_EQ(::chown(theirs.c_str(), kUser, kGroup), 0);
  auto their_folder = platform::open_folder(theirs);
  auto root_folder = platform::open_folder(tree.folder("roots"));
  ASSERT_TRUE(their_folder && root_folder);
  const auto heir = platform::heir_of(their_folder->get());
  ASSERT_TRUE(heir);
  EXPECT_EQ(heir->owner, kUser);
  EXPECT_EQ(heir->group, kGroup);
  EXPECT_FALSE(platform::heir_of(root_folder->get()));
}

TEST(HandOver, ATreeGoesToTheHeirButNotWhatIsAnothersOrLinkedFromElsewhere) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing files over needs root";
  TempTree tree;
  const fs::path outside = tree.file("outside/secret", "root's");
  tree.file("scratch/a.py", "a");
  tree.file("scratch/deep/er/b.py", "b");
  tree.link("scratch/deep/link", "../../outside/secret");
  const fs::path third = tree.file("scratch/deep/third.py", "c");
  ASSERT_EQ(::chown(third.c_str(), kThird, kThird), 0);
  ASSERT_EQ(::link(outside.c_str(), (tree.root() / "scratch/deep/hard").c_str()), 0);
  {
    auto scratch = platform::open_folder(tree.root() / "scratch");
    ASSERT_TRUE(scratch);
    const platform::HandedFolder handed(std::move(*scratch), platform::Heir{kUser, kGroup});
    // nothing is handed while the folder is in use
    EXPECT_EQ(owner_of(tree.root() / "scratch/a.py").first, 0u);
  }
  for (const char* given :
       {"scratch", "scratch/a.py", "scratch/deep", "scratch/deep/er", "scratch/deep/er/b.py", "scratch/deep/link"}) {
    EXPECT_EQ(owner_of(tree.root() / given), std::make_pair(kUser, kGroup)) << given;
  }
  EXPECT_EQ(owner_of(third).first, kThird);
  EXPECT_EQ(owner_of(outside).first, 0u);
}

}  // namespace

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
#include <utility>
#include <vector>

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

// A folder of the user's, "theirs", and one of root's, "roots", made in `tree` and opened; a
// descriptor that is not valid when either failed.
std::pair<platform::FileDescriptor, platform::FileDescriptor> open_theirs_and_roots(TempTree& tree) {
  const fs::path theirs = tree.folder("theirs");
  if (::chown(theirs.c_str(), kUser, kGroup) != 0) return {};
  auto their_folder = platform::open_folder(theirs);
  auto root_folder = platform::open_folder(tree.folder("roots"));
  if (!their_folder || !root_folder) return {};
  return {std::move(*their_folder), std::move(*root_folder)};
}

TEST(HandOver, TheHeirIsTheOwnerOfAnotherUsersFolderOnly) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing files over needs root";
  TempTree tree;
  const auto [their_folder, root_folder] = open_theirs_and_roots(tree);
  ASSERT_TRUE(their_folder.valid() && root_folder.valid());
  const auto heir = platform::heir_of(their_folder.get());
  ASSERT_TRUE(heir);
  EXPECT_EQ(heir->owner, kUser);
  EXPECT_EQ(heir->group, kGroup);
  EXPECT_FALSE(platform::heir_of(root_folder.get()));
}

// The heir reads a file by the bits of the class they fall in: owner, the heir's group, others;
// with no heir, whatever this process reads is its own to use.
TEST(HandOver, TheHeirReadsAFileByTheBitsOfTheirClass) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing files over needs root";
  TempTree tree;
  const auto [their_folder, root_folder] = open_theirs_and_roots(tree);
  ASSERT_TRUE(their_folder.valid() && root_folder.valid());
  struct Case {
    const char* name;
    platform::Ownership file;
    bool reads;
  };
  const Case cases[] = {
      {"the heir's own, readable by them", {kUser, kThird, S_IFREG | 0400}, true},
      {"the heir's own, readable by others only", {kUser, kThird, S_IFREG | 0044}, false},
      {"the heir's group's, readable by the group", {0, kGroup, S_IFREG | 0640}, true},
      {"the heir's group's, readable by others only", {0, kGroup, S_IFREG | 0604}, false},
      {"root's, readable by root alone", {0, 0, S_IFREG | 0640}, false},
      {"root's, readable by everybody", {0, 0, S_IFREG | 0644}, true},
      {"a third user's, readable by everybody", {kThird, kThird, S_IFREG | 0666}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::heir_may_read(their_folder.get(), c.file), c.reads) << c.name;
    EXPECT_TRUE(platform::heir_may_read(root_folder.get(), c.file)) << c.name;
  }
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

// The walk reads a folder a buffer at a time and goes on in it after each folder it went down
// into: in a folder of many entries with folders spread among them, every entry is given; in a
// chain of folders deeper than the walk goes, what lies deeper stays as it is, and the walk ends.
TEST(HandOver, EveryEntryOfAWideTreeIsGivenAndADeepOneUpToItsDepth) {
  if (::geteuid() != 0) GTEST_SKIP() << "handing files over needs root";
  struct Case {
    const char* name;
    std::vector<std::string> made;  // files below the handed folder, their folders made with them
    std::vector<std::string> given;
    std::vector<std::string> kept;  // root's still
  };
  Case wide{"a wide folder", {}, {}, {}};
  for (int i = 0; i < 600; ++i) {
    const std::string name = "file-with-a-name-long-enough-to-fill-buffers-" + std::to_string(i);
    if (i % 30 == 7) {
      wide.made.push_back(name + "/inner/a");
      wide.given.insert(wide.given.end(), {name, name + "/inner", name + "/inner/a"});
    } else {
      wide.made.push_back(name);
      wide.given.push_back(name);
    }
  }
  Case deep{"a chain deeper than the walk goes", {}, {}, {}};
  std::string chain;
  for (std::size_t depth = 1; depth <= platform::kHandOverDepth + 1; ++depth) {
    chain += depth == 1 ? "d" : "/d";
    // each folder holds a file, given with the folder when the walk reaches it
    deep.made.push_back(chain + "/f");
    auto& list = depth <= platform::kHandOverDepth ? deep.given : deep.kept;
    list.insert(list.end(), {chain, chain + "/f"});
  }
  for (const Case& c : {wide, deep}) {
    TempTree tree;
    for (const std::string& file : c.made) tree.file("handed/" + file, "x");
    auto handed = platform::open_folder(tree.root() / "handed");
    ASSERT_TRUE(handed) << c.name;
    platform::hand_over_tree(*handed, platform::Heir{kUser, kGroup});
    EXPECT_EQ(owner_of(tree.root() / "handed"), std::make_pair(kUser, kGroup)) << c.name;
    for (const std::string& given : c.given) {
      EXPECT_EQ(owner_of(tree.root() / "handed" / given), std::make_pair(kUser, kGroup)) << c.name << ": " << given;
    }
    for (const std::string& kept : c.kept) EXPECT_EQ(owner_of(tree.root() / "handed" / kept).first, 0u) << kept;
  }
}

}  // namespace
